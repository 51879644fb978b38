// A fresh folder for one test, under the system's temporary folder, named
// through the ANSI functions.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32/windows_api.h"
#include "tests/support/win32_whole_file.h"

namespace limesifter::testing {

// Deletes a folder and everything below it.
inline void RemoveTree(const std::string& path) {
  if (path.empty()) return;
  WIN32_FIND_DATAA found;
  HANDLE search = ::FindFirstFileA((path + "\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      std::string name = found.cFileName;
      if (name == "." || name == "..") continue;
      std::string inner = path + "\\" + name;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(inner);
      } else {
        ::DeleteFileA(inner.c_str());
      }
    } while (::FindNextFileA(search, &found));
    ::FindClose(search);
  }
  ::RemoveDirectoryA(path.c_str());
}

// The names in the folder at `path`, "." and ".." left out, sorted.
inline std::vector<std::string> FolderNames(const std::string& path) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  HANDLE search = ::FindFirstFileA((path + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    std::string name = found.cFileName;
    if (name != "." && name != "..") names.push_back(name);
  } while (::FindNextFileA(search, &found));
  ::FindClose(search);
  std::sort(names.begin(), names.end());
  return names;
}

// A fresh folder under the system's temporary folder, its name starting with
// `prefix`, removed with what the test left in it.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& prefix = "limesifter-test") {
    char base[MAX_PATH];
    DWORD length = ::GetTempPathA(sizeof base, base);
    EXPECT_GT(length, 0u);
    for (unsigned n = 0; path_.empty() && n < 1000; ++n) {
      std::string candidate = std::string(base) + prefix + "-" +
                              std::to_string(::GetCurrentProcessId()) + "-" +
                              std::to_string(n);
      if (::CreateDirectoryA(candidate.c_str(), nullptr)) path_ = candidate;
    }
    EXPECT_FALSE(path_.empty());
  }
  ~ScratchFolder() { RemoveTree(path_); }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const {
    return path_ + "\\" + name;
  }
  std::vector<std::string> Names() const { return FolderNames(path_); }

 private:
  std::string path_;
};

}  // namespace limesifter::testing
