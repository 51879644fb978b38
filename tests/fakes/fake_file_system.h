// An in-memory file system: files are their bytes under their paths,
// directories are names (a folder is found with or without a separator at its
// end). The core tests' documents live here too (FakeDocumentFiles), so that
// what the document library writes is what the plug-in deletes.
#pragma once

#include <cstdint>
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
  // Links that lead nowhere: an entry, but neither a file nor a folder.
  std::set<std::string> dangling_links;
  // Entries that only the making of a file there finds: a dangling link as
  // Wine shows it to Windows programs, or what another run made a moment
  // after this one looked.
  std::set<std::string> unseen_entries;
  std::map<std::string, std::string> environment;
  std::string current_directory = "C:\\work";
  bool fail_deletes = false;
  bool fail_temp_area = false;  // in every directory
  // Directories that pass CanHoldTempFiles but where no area can be made
  // (/proc to root on POSIX).
  std::set<std::string> failing_temp_areas;
  // What TempNameSeed answers: this process's id, as it were.
  std::uint32_t temp_name_seed = 0;
  TempRule temp_rule = TempRule::kWindows;
  // Directories the user may not write into (the POSIX rule passes them over).
  std::set<std::string> read_only_directories;
  std::vector<std::string> deleted;
  int open_temp_areas = 0;

  // Whether `path` is one of `directories`, in either spelling.
  bool IsDirectory(const std::string& path) const;

  bool Exists(const std::string& path) override;
  bool DeleteFile(const std::string& path) override;
  std::string CurrentDirectory() override { return current_directory; }
  char PathSeparator() override { return '\\'; }
  std::vector<std::string> TempDirectoryCandidates(
      const std::string& folder) override;
  bool CanHoldTempFiles(const std::string& dir) override;
  std::optional<std::string> OpenTempArea(const std::string& dir) override;
  void CloseTempArea(const std::string& area) override;
  std::uint32_t TempNameSeed() override { return temp_name_seed; }

 private:
  std::optional<std::string> Variable(const char* name) const;
};

}  // namespace limesifter::testing
