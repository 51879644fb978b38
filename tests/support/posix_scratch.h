// A fresh folder under the system's temporary folder (TMPDIR, else /tmp),
// or under `parent` when given, for one test, removed with everything in it when the object goes, whatever
// permissions the test left on what it holds. Its path in UTF-8, as the file
// system names it, and in code page 932, as the plug-in's paths are.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "core/text/cp932.h"

namespace limesifter::testing {

class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& prefix = "limesifter-test",
                         const std::string& parent = "") {
    const char* root = std::getenv("TMPDIR");
    const std::string base =
        !parent.empty() ? parent : root && *root ? root : "/tmp";
    std::string pattern = base + "/" + prefix + "-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr) {
      throw std::runtime_error("cannot make a scratch folder in " + pattern);
    }
    utf8_ = buffer.data();
    auto cp932 = posix::Utf8ToCp932(utf8_);
    if (!cp932) {
      Remove();
      throw std::runtime_error("scratch folder has no code page 932 name");
    }
    cp932_ = *cp932;
  }
  ~ScratchFolder() { Remove(); }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& path() const { return utf8_; }
  const std::string& utf8() const { return utf8_; }
  const std::string& cp932() const { return cp932_; }
  // path() + "/" + name
  std::string File(const std::string& name) const { return utf8_ + "/" + name; }
  // The names in the folder, sorted.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(utf8_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // The plug-in's code page 932 path as the file system names it.
  static std::string Native(const std::string& cp932_path) {
    auto native = posix::Cp932ToUtf8(cp932_path);
    if (!native) throw std::runtime_error("path has no UTF-8 form");
    return *native;
  }

 private:
  // Folders first get their owner's full rights back, so that a plain user
  // can remove what a test made read-only.
  static void OpenUp(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::is_directory(std::filesystem::symlink_status(path, error))) {
      return;
    }
    ::chmod(path.c_str(), 0700);
    for (const auto& entry : std::filesystem::directory_iterator(path, error)) {
      OpenUp(entry.path());
    }
  }
  void Remove() {
    if (utf8_.empty()) return;
    OpenUp(utf8_);
    std::error_code error;
    std::filesystem::remove_all(utf8_, error);
  }

  std::string utf8_;
  std::string cp932_;
};

}  // namespace limesifter::testing
