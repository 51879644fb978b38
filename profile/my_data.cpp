#include "profile/my_data.h"

#include <cstring>
#include <utility>

#include "core/command_identity.h"
#include "core/ports/registry.h"

namespace limesifter {
namespace {

constexpr char kHostPluginKey[] = "Software\\FujiXerox\\MPM3\\MPWS\\PLUGGEDIN";
constexpr char kStyleValue[] = "style";

// Only "not found" says that the key or value is not there; any other
// answer is the store failing, whatever it may hold.
ProfileRead NoProfileOrFailure(RegResult result) {
  return result == kRegFileNotFound ? ProfileRead::kNoProfile
                                    : ProfileRead::kStoreFailed;
}

}  // namespace

std::string ProfileKeyPath(const std::string& command_name) {
  std::string path = kHostPluginKey;
  path += '\\';
  path += PluginName;
  path += '\\';
  path += command_name;
  return path;
}

bool MyData::ReadStyle(std::string command_name, ProfileRead* found) {
  const ProfileRead read = Read(command_name);
  if (found != nullptr) *found = read;
  return read == ProfileRead::kRead;
}

ProfileRead MyData::Read(const std::string& command_name) {
  RegKey key = 0;
  RegResult opened = registry_.OpenKey(ProfileKeyPath(command_name).c_str(),
                                       RegAccess::kRead, &key);
  if (opened != kRegSuccess) return NoProfileOrFailure(opened);
  // Up to four bytes of any type land in the low-order bytes of `style`;
  // the rest keep what they held.
  std::uint8_t bytes[4];
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(style >> (8 * i));
  std::uint32_t type = 0;
  std::uint32_t size = sizeof bytes;
  RegResult queried = registry_.QueryValue(key, kStyleValue, &type, bytes, &size);
  registry_.CloseKey(key);
  if (queried != kRegSuccess) {
    // A value longer than four bytes is no profile, like a missing one.
    return queried == kRegMoreData ? ProfileRead::kNoProfile
                                   : NoProfileOrFailure(queried);
  }
  style = static_cast<std::uint32_t>(bytes[0]) |
          static_cast<std::uint32_t>(bytes[1]) << 8 |
          static_cast<std::uint32_t>(bytes[2]) << 16 |
          static_cast<std::uint32_t>(bytes[3]) << 24;
  return ProfileRead::kRead;
}

bool MyData::WriteStyle(std::string command_name) {
  RegKey key = 0;
  if (registry_.CreateKey(ProfileKeyPath(command_name).c_str(), &key) !=
      kRegSuccess) {
    return false;
  }
  const std::uint8_t bytes[4] = {
      static_cast<std::uint8_t>(style), static_cast<std::uint8_t>(style >> 8),
      static_cast<std::uint8_t>(style >> 16),
      static_cast<std::uint8_t>(style >> 24)};
  bool written = registry_.SetValue(key, kStyleValue, REG_TYPE_DWORD, bytes,
                                    sizeof bytes) == kRegSuccess;
  registry_.CloseKey(key);
  return written;
}

void MyData::DeleteProfile(std::string command_name) {
  // Made once, before anything changes: running out of memory between the
  // value and the key would leave the key behind.
  const std::string path = ProfileKeyPath(command_name);
  RegKey key = 0;
  if (registry_.OpenKey(path.c_str(), RegAccess::kSetValue, &key) !=
      kRegSuccess) {
    return;
  }
  registry_.DeleteValue(key, kStyleValue);
  registry_.CloseKey(key);
  registry_.DeleteKey(path.c_str());
}

}  // namespace limesifter
