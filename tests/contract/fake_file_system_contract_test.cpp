// The core tests' fake file system under the shared file system suite: its
// names are Windows-like paths in memory.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/text/path_split.h"
#include "tests/contract/file_system_contract.h"
#include "tests/fakes/fake_file_system.h"

namespace limesifter::testing::contract {
namespace {

// Where the first single-byte '\' of `text` is, double-byte characters
// skipped whole; npos when there is none.
std::size_t FindSeparator(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (IsCp932LeadByte(static_cast<unsigned char>(text[i]))) {
      ++i;
    } else if (text[i] == '\\') {
      return i;
    }
  }
  return std::string::npos;
}

// The fake under either platform's temporary directory rule.
template <TempRule kRule>
class FakeEnv {
 public:
  FakeEnv() {
    files_.directories.insert(kScratch);
    // The POSIX rule's last candidate; the Windows one, the root, is there.
    if (kRule == TempRule::kPosix) files_.directories.insert("/tmp");
    files_.temp_rule = kRule;
  }

  FileSystem& files() { return files_; }
  std::string Scratch() { return kScratch; }

  void MakeFile(const std::string& dir, const std::string& name) {
    files_.files[Inside(dir) + name] = {};
  }
  void MakeDirectory(const std::string& dir, const std::string& name) {
    files_.directories.insert(Inside(dir) + name);
  }
  std::vector<std::string> Names(const std::string& dir) {
    const std::string prefix = Inside(dir);
    std::vector<std::string> names;
    auto take = [&](const std::string& path) {
      if (path.size() <= prefix.size() ||
          path.compare(0, prefix.size(), prefix) != 0) {
        return;
      }
      std::string name = path.substr(prefix.size());
      if (FindSeparator(name) == std::string::npos) names.push_back(name);
    };
    for (const auto& [path, document] : files_.files) take(path);
    for (const std::string& path : files_.directories) take(path);
    std::sort(names.begin(), names.end());
    return names;
  }
  void SetVariable(const char* name, const std::optional<std::string>& value) {
    if (value) {
      files_.environment[name] = *value;
    } else {
      files_.environment.erase(name);
    }
  }
  static TempDirectoryRule Rule() {
    if (kRule == TempRule::kPosix) return {{"TMP", "TMPDIR"}, true, "/tmp", true};
    return {{"TMP"}, false, "\\", false};
  }
  bool MakeReadOnly(const std::string& dir) {
    files_.read_only_directories.insert(dir);
    return true;
  }
  bool MakeDanglingLink(const std::string& dir, const std::string& name) {
    files_.dangling_links.insert(Inside(dir) + name);
    return true;
  }

 private:
  static constexpr char kScratch[] = "C:\\scratch";
  static std::string Inside(const std::string& dir) {
    return EndsWithSeparator(dir) ? dir : dir + "\\";
  }
  FakeFileSystem files_;
};

using FakeEnvs = ::testing::Types<FakeEnv<TempRule::kWindows>,
                                  FakeEnv<TempRule::kPosix>>;
INSTANTIATE_TYPED_TEST_SUITE_P(FakeFileSystemContract,
                               FileSystemContract, FakeEnvs);

}  // namespace
}  // namespace limesifter::testing::contract
