#include "tests/fakes/fake_file_system.h"

namespace limesifter::testing {

FakeFileSystem::FakeFileSystem() {
  directories = {"\\", "C:\\", "C:\\work", "C:\\docs\\", "C:\\Temp"};
}

bool FakeFileSystem::Exists(const std::string& path) {
  return files.count(path) != 0 || directories.count(path) != 0;
}

bool FakeFileSystem::IsDirectory(const std::string& path) {
  return directories.count(path) != 0;
}

bool FakeFileSystem::DeleteFile(const std::string& path) {
  deleted.push_back(path);
  if (fail_deletes) return false;
  return files.erase(path) != 0;
}

std::optional<std::string> FakeFileSystem::GetEnvironment(const char* name) {
  auto it = environment.find(name);
  if (it == environment.end()) return std::nullopt;
  return it->second;
}

std::optional<std::string> FakeFileSystem::OpenTempArea(
    const std::string& dir) {
  if (fail_temp_area) return std::nullopt;
  ++open_temp_areas;
  return dir;
}

void FakeFileSystem::CloseTempArea(const std::string&, const std::string&) {
  --open_temp_areas;
}

}  // namespace limesifter::testing
