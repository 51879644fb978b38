// The profile of one command: one 32-bit option value under the command's
// registry key. Read, written and deleted afresh on every call.
#pragma once

#include <cstdint>
#include <string>

#include "core/command_identity.h"

namespace limesifter {

class Registry;

// "Software\...\PLUGGEDIN\LimeSifter\<command name>", the name byte for byte.
std::string ProfileKeyPath(const std::string& command_name);

// What reading a profile found.
enum class ProfileRead {
  kRead,         // `style` holds the profile
  kNoProfile,    // no key, no value "style", or one longer than four bytes
  kStoreFailed,  // the store did not answer: access refused, busy, I/O error
};

// The profile record; the name is the product's own vocabulary, kept as it is.
struct MyData {
  explicit MyData(Registry& registry) : registry_(registry) {}

  std::uint32_t style = 0;

  // True when the command's profile was read into `style`; on false `style`
  // is unchanged. `found`, if given, says why nothing was read: a store that
  // failed may still hold a profile, which must then not be written over
  // unasked.
  bool ReadStyle(std::string command_name, ProfileRead* found = nullptr);
  // True when `style` was stored as the command's profile.
  bool WriteStyle(std::string command_name);
  // Removes the command's value and key; reports nothing.
  void DeleteProfile(std::string command_name);

 private:
  ProfileRead Read(const std::string& command_name);

  Registry& registry_;
};

}  // namespace limesifter
