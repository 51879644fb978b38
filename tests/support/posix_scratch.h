// A fresh folder under the system's temporary folder for one test, removed
// with everything in it afterwards; its path in code page 932 as the
// plug-in's paths are.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/text/cp932.h"

namespace limesifter::testing::contract {

class PosixScratch {
 public:
  PosixScratch() {
    const char* root = std::getenv("TMPDIR");
    std::string pattern =
        std::string(root && *root ? root : "/tmp") + "/limesifter-contract-XXXXXX";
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
  ~PosixScratch() { Remove(); }
  PosixScratch(const PosixScratch&) = delete;
  PosixScratch& operator=(const PosixScratch&) = delete;

  const std::string& utf8() const { return utf8_; }
  const std::string& cp932() const { return cp932_; }

  // The plug-in's code page 932 path as the file system names it.
  static std::string Native(const std::string& cp932_path) {
    auto native = posix::Cp932ToUtf8(cp932_path);
    if (!native) throw std::runtime_error("path has no UTF-8 form");
    return *native;
  }

 private:
  void Remove() {
    std::error_code error;
    std::filesystem::remove_all(utf8_, error);
  }

  std::string utf8_;
  std::string cp932_;
};

}  // namespace limesifter::testing::contract
