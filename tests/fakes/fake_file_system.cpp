/*
 * Answers file, environment and temporary-folder queries from in-memory containers, with flags
 * that make chosen operations fail. Folder lookups accept a path with or without its final
 * separator. For temporary files, one method lists candidate folders in order, another judges
 * whether a folder will do, and a third opens an area there; opening does not repeat that
 * judgement, so a caller has to ask first.
 */
#include "tests/fakes/fake_file_system.h"

#include "core/text/path_split.h"

namespace limesifter::testing {
namespace {

// A folder answers with and without a separator at its end, as on Windows:
// the other spelling of `path`. A root ("\\", "C:\\") keeps its separator.
std::string OtherSpelling(const std::string& path) {
  // "C:\\work" becomes "C:\\work\\" and back again, while "C:\\" would leave "C:" and is therefore
  // returned unchanged.
  if (!EndsWithSeparator(path)) return path + "\\";
  std::string bare = path.substr(0, path.size() - 1);
  if (bare.empty() || bare.back() == ':') return path;
  return bare;
}

}  // namespace

FakeFileSystem::FakeFileSystem() {
  directories = {"\\", "C:\\", "C:\\work", "C:\\docs\\", "C:\\Temp"};
}

bool FakeFileSystem::Exists(const std::string& path) {
  return files.count(path) != 0 || dangling_links.count(path) != 0 ||
         IsDirectory(path);
}

bool FakeFileSystem::IsDirectory(const std::string& path) const {
  if (path.empty()) return false;
  return directories.count(path) != 0 ||
         directories.count(OtherSpelling(path)) != 0;
}

bool FakeFileSystem::DeleteFile(const std::string& path) {
  // Recorded before the outcome is known, so refused deletes and missing files are listed too.
  deleted.push_back(path);
  if (fail_deletes) return false;
  return files.erase(path) != 0;
}

std::optional<std::string> FakeFileSystem::Variable(const char* name) const {
  auto it = environment.find(name);
  if (it == environment.end()) return std::nullopt;
  return it->second;
}

std::vector<std::string> FakeFileSystem::TempDirectoryCandidates(
    const std::string& folder) {
  std::vector<std::string> candidates;
  // Under kPosix with TMP unset, TMPDIR "/x" and no folder given, the list is "/x",
  // current_directory, "/tmp". Under the other rule TMPDIR is ignored and the root "\\" comes
  // last.
  const bool posix = temp_rule == TempRule::kPosix;
  std::vector<const char*> variables = {"TMP"};
  if (posix) variables.push_back("TMPDIR");
  for (const char* variable : variables) {
    auto value = Variable(variable);
    if (value && !value->empty()) candidates.push_back(*value);
  }
  if (posix) {
    candidates.push_back(folder.empty() ? current_directory : folder);
    candidates.push_back("/tmp");
  } else {
    if (!folder.empty()) candidates.push_back(folder);
    candidates.push_back("\\");
  }
  return candidates;
}

bool FakeFileSystem::CanHoldTempFiles(const std::string& dir) {
  if (!IsDirectory(dir)) return false;
  // read_only_directories count only when the rule is not kWindows.
  return temp_rule == TempRule::kWindows ||
         (read_only_directories.count(dir) == 0 &&
          read_only_directories.count(OtherSpelling(dir)) == 0);
}

std::optional<std::string> FakeFileSystem::OpenTempArea(
    const std::string& dir) {
  if (fail_temp_area || failing_temp_areas.count(dir) != 0 ||
      failing_temp_areas.count(OtherSpelling(dir)) != 0) {
    return std::nullopt;
  }
  // A refused open is not counted, so only a successful one may be paired with CloseTempArea;
  // otherwise the count goes off.
  ++open_temp_areas;
  return dir;
}

void FakeFileSystem::CloseTempArea(const std::string&) {
  --open_temp_areas;
}

}  // namespace limesifter::testing
