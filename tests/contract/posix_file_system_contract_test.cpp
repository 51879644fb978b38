// The POSIX file system under the shared file system suite, on a fresh
// folder per test: code page 932 paths meet UTF-8 names on disk.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/text/cp932.h"
#include "platform/posix/posix_file_system.h"
#include "tests/contract/file_system_contract.h"
#include "tests/support/posix_scratch.h"

namespace limesifter::testing::contract {
namespace {

// Gives the shared file system suite a scratch folder per test and undoes what a test changes
// outside it. The suite speaks code page 932; ScratchFolder::Native turns its paths into the names
// on disk, and Names turns them back. SetVariable and MakeReadOnly note what they change in saved_
// and read_only_, from which the destructor restores the environment and the permissions. The
// environment belongs to the whole process, so without that step one test would disturb the next.
class PosixEnv {
 public:
  ~PosixEnv() {
    // The destructor body runs before the members are destroyed, so the folders are writable again
    // by the time scratch_ goes.
    for (const std::string& dir : read_only_) ::chmod(dir.c_str(), 0700);
    for (const auto& [name, value] : saved_) {
      // An empty optional means the variable was not set before, which differs from being set to
      // an empty string.
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }

  FileSystem& files() { return files_; }
  std::string Scratch() { return scratch_.cp932(); }

  void MakeFile(const std::string& dir, const std::string& name) {
    std::string path = ScratchFolder::Native(dir) + "/" + ScratchFolder::Native(name);
    // O_EXCL makes the call fail if the name is already there, so a test never takes over an
    // existing file unnoticed.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0) << path;
    ::close(fd);
  }
  void MakeDirectory(const std::string& dir, const std::string& name) {
    std::filesystem::path path =
        ScratchFolder::Native(dir) + "/" + ScratchFolder::Native(name);
    ASSERT_TRUE(std::filesystem::create_directory(path)) << path;
  }
  std::vector<std::string> Names(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry :
         std::filesystem::directory_iterator(ScratchFolder::Native(dir))) {
      // A name without a code page 932 form appears as "?", so it still counts as an entry.
      auto name = posix::Utf8ToCp932(entry.path().filename().string());
      names.push_back(name.value_or("?"));
    }
    // Directory iteration has no fixed order, so the names are sorted to be comparable.
    std::sort(names.begin(), names.end());
    return names;
  }
  void SetVariable(const char* name, const std::optional<std::string>& value) {
    // Only the first change saves the old value. Setting TMP twice must restore what was there
    // before the test, not the first test value.
    if (saved_.count(name) == 0) {
      const char* old = std::getenv(name);
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value) {
      ASSERT_EQ(::setenv(name, ScratchFolder::Native(*value).c_str(), 1), 0);
    } else {
      ASSERT_EQ(::unsetenv(name), 0);
    }
  }
  static TempDirectoryRule Rule() {
    return {{"TMP", "TMPDIR"}, true, "/tmp", true};
  }
  bool MakeDanglingLink(const std::string& dir, const std::string& name) {
    std::string path =
        ScratchFolder::Native(dir) + "/" + ScratchFolder::Native(name);
    // The link's target is never created here; symlink does not need it to exist.
    return ::symlink((path + ".nowhere").c_str(), path.c_str()) == 0;
  }
  bool MakeReadOnly(const std::string& dir) {
    if (::geteuid() == 0) return false;  // root may write anyway
    std::string native = ScratchFolder::Native(dir);
    if (::chmod(native.c_str(), 0555) != 0) return false;
    // Noted only after chmod succeeded, for the destructor to undo.
    read_only_.push_back(native);
    return true;
  }

 private:
  ScratchFolder scratch_{"limesifter-contract"};
  posix::PosixFileSystem files_;
  std::map<std::string, std::optional<std::string>> saved_;
  std::vector<std::string> read_only_;
};

using PosixEnvs = ::testing::Types<PosixEnv>;
INSTANTIATE_TYPED_TEST_SUITE_P(PosixFileSystemContract,
                               FileSystemContract, PosixEnvs);

// A variable whose value has no code page 932 form (a letter that code page
// lacks, bytes that are no UTF-8) names no folder the plug-in could reach: it
// is passed over like an unset one, and the next variable is taken.
TEST(PosixFileSystemEnvironment, AValueWithoutACodePage932FormIsPassedOver) {
  PosixEnv env;
  const std::string folder = env.Scratch();
  // The second byte of this letter in code page 932 is 0x5C, the backslash, so code that looks at
  // single bytes would see a separator here.
  const std::string tmpdir = env.Scratch() + "/ソ";
  for (const char* value : {"/tmp/caf\xC3\xA9", "/tmp/\xFF\xFE"}) {
    SCOPED_TRACE(value);
    for (const char* variable : {"TMP", "TMPDIR"}) {
      SCOPED_TRACE(variable);
      env.SetVariable("TMP", std::nullopt);  // saved, restored at the end
      env.SetVariable("TMPDIR", tmpdir);
      // Set directly, because SetVariable converts from code page 932 and these values have no
      // such form. The two calls above have already saved the originals.
      ASSERT_EQ(::setenv(variable, value, 1), 0);
      std::vector<std::string> expected;
      // With TMP unusable, TMPDIR still supplies its folder. With TMPDIR unusable, TMP is unset as
      // well, so only the given folder and /tmp remain.
      if (std::string(variable) == "TMP") expected.push_back(tmpdir);
      expected.push_back(folder);
      expected.push_back("/tmp");
      EXPECT_EQ(env.files().TempDirectoryCandidates(folder), expected);
    }
  }
}

// The seed of temporary names is the process's own: a child's differs.
TEST(PosixFileSystemSeed, DiffersBetweenProcessesAndStaysWithinOne) {
  posix::PosixFileSystem files;
  const std::uint32_t seed = files.TempNameSeed();
  EXPECT_EQ(files.TempNameSeed(), seed);
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child asks a new object, not the one it inherited. The seed goes through a pipe because
    // an exit status has room for only 8 bits. _exit then keeps the child from running the
    // remaining tests.
    const std::uint32_t own = posix::PosixFileSystem().TempNameSeed();
    const bool written = ::write(pipe_ends[1], &own, sizeof own) == sizeof own;
    ::_exit(written ? 0 : 1);
  }
  ::close(pipe_ends[1]);
  // Starts out equal to the parent's seed, so a failed read cannot pass the last check. The parent
  // has closed its write end, so if the child dies early the read ends instead of waiting forever.
  std::uint32_t childs = seed;
  EXPECT_EQ(::read(pipe_ends[0], &childs, sizeof childs),
            static_cast<ssize_t>(sizeof childs));
  ::close(pipe_ends[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_NE(childs, seed);
}

}  // namespace
}  // namespace limesifter::testing::contract
