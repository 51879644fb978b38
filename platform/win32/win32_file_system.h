// Files through Windows' ANSI functions: paths stay code-page-932 bytes and
// Windows converts them. Temporary names go straight into the chosen
// directory (TMP is the user's own on Windows).
#pragma once

#include "core/ports/file_system.h"

namespace limesifter::win32 {

class Win32FileSystem final : public FileSystem {
 public:
  bool Exists(const std::string& path) override;
  bool DeleteFile(const std::string& path) override;
  std::string CurrentDirectory() override;
  char PathSeparator() override { return '\\'; }
  // TMP, the folder, the root; each taken when it is a directory.
  std::vector<std::string> TempDirectoryCandidates(
      const std::string& folder) override;
  bool CanHoldTempFiles(const std::string& dir) override;
  std::optional<std::string> OpenTempArea(const std::string& dir) override {
    return dir;
  }
  void CloseTempArea(const std::string&) override {}
  std::uint32_t TempNameSeed() override;
};

}  // namespace limesifter::win32
