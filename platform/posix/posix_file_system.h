// Files through POSIX, with code-page-932 paths converted to UTF-8 at the
// system boundary, as Windows' ANSI functions convert them.
#pragma once

#include "core/ports/file_system.h"

namespace limesifter::posix {

class PosixFileSystem final : public FileSystem {
 public:
  bool Exists(const std::string& path) override;
  bool DeleteFile(const std::string& path) override;
  std::string CurrentDirectory() override;
  char PathSeparator() override { return '/'; }
  std::vector<std::string> TempDirectoryCandidates(
      const std::string& folder) override;
  bool CanHoldTempFiles(const std::string& dir) override;
  std::optional<std::string> OpenTempArea(const std::string& dir) override;
  void CloseTempArea(const std::string& area) override;
  std::uint32_t TempNameSeed() override;
};

}  // namespace limesifter::posix
