// An in-memory file system: documents are files, directories are names (a
// folder is found with or without a separator at its end).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/ports/file_system.h"

namespace limesifter::testing {

struct FakeAnnotation {
  std::int32_t type = 0;
  std::optional<std::uint32_t> fillColor;  // absent: no "%FillColor"
  std::vector<FakeAnnotation> children;
  std::string label;  // lets tests tell annotations apart
};

struct FakePage {
  std::string content;
  std::vector<FakeAnnotation> annotations;
};

struct FakeDocument {
  std::vector<FakePage> pages;
};

// The platform rule for temporary directories the fake follows (see
// FileSystem::TempDirectoryCandidates); Windows unless a test says otherwise.
enum class TempRule { kWindows, kPosix };

class FakeFileSystem final : public FileSystem {
 public:
  FakeFileSystem();

  std::map<std::string, FakeDocument> files;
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
