// An in-memory file system: files are their bytes under their paths,
// directories are names (a folder is found with or without a separator at its
// end). The core tests' documents live here too (FakeDocumentFiles), so that
// what the document library writes is what the plug-in deletes.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/ports/file_system.h"

namespace limesifter::testing {

// The platform rule for temporary directories the fake follows (see
// FileSystem::TempDirectoryCandidates); Windows unless a test says otherwise.
enum class TempRule { kWindows, kPosix };

class FakeFileSystem final : public FileSystem {
 public:
  FakeFileSystem();

  std::map<std::string, std::string> files;  // path -> bytes
  std::set<std::string> directories;
  std::map<std::string, std::string> environment;
  std::string current_directory = "C:\\work";
  bool fail_deletes = false;
  bool fail_temp_area = false;
  TempRule temp_rule = TempRule::kWindows;
  // Directories the user may not write into (the POSIX rule passes them over).
  std::set<std::string> read_only_directories;
  std::vector<std::string> deleted;
  int open_temp_areas = 0;

  bool Exists(const std::string& path) override;
  bool IsDirectory(const std::string& path) override;
  bool DeleteFile(const std::string& path) override;
  std::optional<std::string> GetEnvironment(const char* name) override;
  std::string CurrentDirectory() override { return current_directory; }
  std::string RootDirectory() override { return "\\"; }
  char PathSeparator() override { return '\\'; }
  std::vector<std::string> TempDirectoryCandidates(
      const std::string& folder) override;
  bool CanHoldTempFiles(const std::string& dir) override;
  std::optional<std::string> OpenTempArea(const std::string& dir) override;
  void CloseTempArea(const std::string& dir, const std::string& area) override;
};

}  // namespace limesifter::testing
