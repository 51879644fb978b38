#include "platform/posix/posix_file_system.h"

#include <dirent.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/posix/host_temporaries.h"
#include "core/text/cp932.h"

namespace limesifter::posix {
namespace {

bool IsDirectory(const std::string& path) {
  struct stat st;
  auto native = Cp932ToUtf8(path);
  return native && !native->empty() && ::stat(native->c_str(), &st) == 0 &&
         S_ISDIR(st.st_mode);
}

// A variable of the process, in code page 932; nullopt when it is not set or
// has no form there.
std::optional<std::string> Variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  // The environment is UTF-8 here; the plug-in speaks code page 932.
  return Utf8ToCp932(value);
}

}  // namespace

// lstat: a link counts by itself, whether or not it leads anywhere.
bool PosixFileSystem::Exists(const std::string& path) {
  struct stat st;
  auto native = Cp932ToUtf8(path);
  return native && !native->empty() && ::lstat(native->c_str(), &st) == 0;
}

bool PosixFileSystem::DeleteFile(const std::string& path) {
  auto native = Cp932ToUtf8(path);
  return native && ::unlink(native->c_str()) == 0;
}

std::string PosixFileSystem::CurrentDirectory() {
  std::vector<char> buffer(4096);
  if (::getcwd(buffer.data(), buffer.size()) == nullptr) return ".";
  return Utf8ToCp932(buffer.data()).value_or(".");
}

// TMP first, as on Windows; then TMPDIR, which is what POSIX systems set (TMP
// is seldom there); then the source's folder. A bare name's folder is the
// current one, and /tmp comes last instead of the root, which a user can
// rarely write.
std::vector<std::string> PosixFileSystem::TempDirectoryCandidates(
    const std::string& folder) {
  std::vector<std::string> candidates;
  for (const char* variable : {"TMP", "TMPDIR"}) {
    std::optional<std::string> value = Variable(variable);
    if (value && !value->empty()) candidates.push_back(*value);
  }
  candidates.push_back(folder.empty() ? CurrentDirectory() : folder);
  candidates.push_back("/tmp");
  return candidates;
}

bool PosixFileSystem::CanHoldTempFiles(const std::string& dir) {
  auto native = Cp932ToUtf8(dir);
  return native && IsDirectory(dir) &&
         ::access(native->c_str(), W_OK | X_OK) == 0;
}

std::optional<std::string> PosixFileSystem::OpenTempArea(
    const std::string& dir) {
  auto native = Cp932ToUtf8(dir);
  if (!native) return std::nullopt;
  std::string pattern = *native;
  if (pattern.empty() || pattern.back() != '/') pattern += '/';
  pattern += "LimeSifter-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  {
    // The host learns of the folder before any signal can end the process.
    TemporaryBeingMade made;
    if (::mkdtemp(buffer.data()) == nullptr) return std::nullopt;
    made.Made(AT_FDCWD, buffer.data(), kTemporaryFolder);
  }
  auto remove = [&] {
    ::rmdir(buffer.data());
    TemporaryGoneOrKept(AT_FDCWD, buffer.data());
  };
  std::optional<std::string> area;
  try {
    area = Utf8ToCp932(buffer.data());
  } catch (...) {
    // Out of memory: the caller never learns of the folder, so it goes now.
    remove();
    throw;
  }
  if (!area) remove();
  return area;
}

void PosixFileSystem::CloseTempArea(const std::string& area) {
  auto native = Cp932ToUtf8(area);
  if (!native) return;
  // The area is private to this run: whatever is left in it is ours.
  // Entries are removed relative to the open folder, with no allocation
  // that could fail halfway.
  if (DIR* d = ::opendir(native->c_str())) {
    while (dirent* entry = ::readdir(d)) {
      if (std::strcmp(entry->d_name, ".") == 0 ||
          std::strcmp(entry->d_name, "..") == 0) {
        continue;
      }
      ::unlinkat(::dirfd(d), entry->d_name, 0);
    }
    ::closedir(d);
  }
  ::rmdir(native->c_str());
  TemporaryGoneOrKept(AT_FDCWD, native->c_str());
}

std::uint32_t PosixFileSystem::TempNameSeed() {
  return static_cast<std::uint32_t>(::getpid());
}

}  // namespace limesifter::posix
