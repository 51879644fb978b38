// The SQLite registry: the shared RegistryContract over a database file (the
// other suites over it are in files of their own), and what only a file
// shared by processes has: persistence, the default location, several
// processes at once, the exclusive lock, and databases that cannot be used.
#include "platform/posix/sqlite_registry.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/contract/profile_store_contract.h"
#include "tests/contract/registry_contract.h"
#include "tests/contract/sqlite_registry_env.h"
#include "tests/support/posix_scratch.h"
#include "tests/support/posix_whole_file.h"

namespace limesifter::testing {
namespace {

using posix::SqliteRegistry;

INSTANTIATE_TYPED_TEST_SUITE_P(SqliteRegistryContract,
                               RegistryContract, SqliteEnvs);

// What a change answers when another instance still holds the write lock after the caller's busy
// timeout has run out.
constexpr RegResult kExpectBusy = 170;       // ERROR_BUSY
// Answered when the store itself cannot be used, so that it is not mistaken for a missing key.
constexpr RegResult kExpectIoFailed = 1016;  // ERROR_REGISTRY_IO_FAILED

// Sets or unsets an environment variable for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // Copied, because the text getenv points at may change with the setenv below. old_ stays empty
    // when the variable was unset, which lets the destructor tell "unset" from "set to nothing".
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  // Kept as a pointer, not a copy: the name must outlive this object, as a string literal does.
  const char* name_;
  std::optional<std::string> old_;
};

// Runs work(i) for i in [0, count) in child processes released together;
// each child's exit status is what work answered (0 for success).
void RunInProcesses(int count, const std::function<int(int)>& work) {
  // The pipe is a starting gate: nothing is written to it, and children wait for the end of file
  // that comes once each copy of the write end is closed.
  int gate[2];
  ASSERT_EQ(pipe(gate), 0);
  std::vector<pid_t> children;
  for (int i = 0; i < count; ++i) {
    pid_t pid = fork();
    if (pid == 0) {
      // The child's own inherited write end has to go first; while it is open the read below
      // cannot reach end of file and the child would wait for itself.
      close(gate[1]);
      char c;
      // A return of 0 is the gate opening; a read interrupted by a signal is taken up again
      // instead of being treated as the start.
      while (read(gate[0], &c, 1) < 0 && errno == EINTR) {
      }
      close(gate[0]);
      // _exit skips the exit handlers and buffered output inherited from the test process. Objects
      // local to work are already destroyed by then, so a registry opened there has been closed.
      _exit(work(i));
    }
    if (pid < 0) {
      // The test has failed, but the loop is left by break so that children already started are
      // still released and waited for below.
      ADD_FAILURE() << "fork: " << std::strerror(errno);
      break;
    }
    children.push_back(pid);
  }
  close(gate[0]);
  close(gate[1]);  // opens the gate
  for (std::size_t i = 0; i < children.size(); ++i) {
    int status = 0;
    ASSERT_EQ(waitpid(children[i], &status, 0), children[i]);
    // A child killed by a signal counts as a failure too, not just one that returned a nonzero
    // code.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "child " << i << " status " << status;
  }
}

// Reads up to four bytes as a little-endian number: {4, 3, 2, 1} gives 0x01020304. Missing bytes
// count as zero, so empty data gives 0, and bytes past the fourth are ignored. The cast comes
// before the shift because a byte would otherwise be promoted to a signed int.
std::uint32_t ToStyle(const Bytes& bytes) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < bytes.size() && i < 4; ++i) {
    value |= static_cast<std::uint32_t>(bytes[i]) << (8 * i);
  }
  return value;
}

// The first instance is destroyed before the second is made, so what the second reads can only
// have come from the file.
TEST(SqliteRegistryFileTest, KeepsKeysAndValuesAcrossInstances) {
  ScratchFolder dir;
  const std::string file = dir.File("registry.sqlite3");
  {
    SqliteRegistry first(file);
    SeedValue(first, "A\\B", "bin", REG_TYPE_BINARY, {0, 1, 0, 2});
    // A value of type 0 with no data is still a value, and must come back as one.
    SeedValue(first, "A\\B", "empty", 0, {});
    SeedValue(first, "A\\ライム", "dword", REG_TYPE_DWORD, {4, 3, 2, 1});
    SeedKey(first, "A\\Bare");
  }
  SqliteRegistry second(file);
  // Path and name are spelled in another case than when they were set: lookups ignore ASCII case.
  ReadBack bin = ReadValue(second, "a\\b", "BIN");
  EXPECT_EQ(bin.type, REG_TYPE_BINARY);
  EXPECT_EQ(bin.data, (Bytes{0, 1, 0, 2}));
  ReadBack empty = ReadValue(second, "A\\B", "empty");
  // The result has to be checked here: a ReadBack that found nothing also has type 0 and empty
  // data.
  EXPECT_EQ(empty.result, kRegSuccess);
  EXPECT_EQ(empty.type, 0u);
  EXPECT_EQ(empty.data, Bytes{});
  EXPECT_EQ(ReadValue(second, "A\\ライム", "dword").data, (Bytes{4, 3, 2, 1}));
  EXPECT_EQ(OpenResult(second, "A\\Bare"), kRegSuccess);
  // "A" was made only as a parent of other keys, yet it is a key itself, and one with subkeys is
  // refused deletion.
  EXPECT_EQ(second.DeleteKey("A"), kRegAccessDenied);
}

// Looking finds no key where there is no database, and makes nothing; the
// first change makes the missing folders, private, and the database.
TEST(SqliteRegistryFileTest, TheFirstChangeMakesPrivateParentFolders) {
  ScratchFolder dir;
  const std::string file = dir.File("one/two/registry.sqlite3");
  // Under this mask a folder made with the usual 0777 would end up as 0755, so the 0700 expected
  // below must be asked for by the registry. The mask belongs to the whole process and is put back
  // after the block.
  mode_t old_mask = umask(022);
  {
    SqliteRegistry registry(file);
    EXPECT_FALSE(std::filesystem::exists(dir.File("one")));
    EXPECT_EQ(OpenResult(registry, "missing"), kRegFileNotFound);
    MyData data(registry);
    // A missing database reads as "no profile", not as a failed store, and asking the profile
    // store must not create anything either.
    EXPECT_EQ(ReadFound(data, "LimeSifter"), ProfileRead::kNoProfile);
    EXPECT_FALSE(std::filesystem::exists(dir.File("one")));
    RegKey key = 0;
    EXPECT_EQ(registry.CreateKey("made", &key), kRegSuccess);
    EXPECT_EQ(registry.CloseKey(key), kRegSuccess);
  }
  umask(old_mask);
  for (const char* folder : {"one", "one/two"}) {
    struct stat info {};
    ASSERT_EQ(stat(dir.File(folder).c_str(), &info), 0) << folder;
    EXPECT_TRUE(S_ISDIR(info.st_mode)) << folder;
    EXPECT_EQ(info.st_mode & 0777, 0700u) << folder;
  }
  EXPECT_TRUE(std::filesystem::is_regular_file(file));
}

// The hive's root is there before any store is: with no database, and with
// one that has no tables yet, it opens (by a null or an empty path) and holds
// no value, and looking at it makes nothing.
TEST(SqliteRegistryFileTest, TheRootIsThereBeforeAnyStore) {
  ScratchFolder dir;
  const std::string missing = dir.File("missing.sqlite3");
  const std::string empty = dir.File("empty.sqlite3");
  ASSERT_TRUE(WriteWholeFile(empty, ""));  // SQLite's empty database
  for (const std::string& file : {missing, empty}) {
    SCOPED_TRACE(file);
    SqliteRegistry registry(file);
    // The cast gives both list elements the type const char*; a bare nullptr beside a string
    // literal would leave the loop's list without a single type.
    for (const char* root : {static_cast<const char*>(nullptr), ""}) {
      RegKey key = 0;
      ASSERT_EQ(registry.OpenKey(root, RegAccess::kRead, &key), kRegSuccess);
      std::uint32_t type = 0;
      std::uint8_t data[4];
      std::uint32_t size = sizeof data;
      EXPECT_EQ(registry.QueryValue(key, "style", &type, data, &size),
                kRegFileNotFound);
      EXPECT_EQ(registry.CloseKey(key), kRegSuccess);
    }
    // Only the root is there without a store; a named key is still not found.
    EXPECT_EQ(OpenResult(registry, "LimeSifter"), kRegFileNotFound);
  }
  EXPECT_FALSE(std::filesystem::exists(missing)) << "looking made a store";
  // The file must still be zero bytes long: even creating the tables while looking would show
  // here.
  EXPECT_EQ(ReadWholeFile(empty), std::string()) << "looking wrote";
}

// LIMESIFTER_REGISTRY wins and is used as given, even when relative. Next comes XDG_CONFIG_HOME,
// if it is an absolute path, then .config under HOME, then .config under the account's home
// folder. An empty variable counts as unset for the first two, and a trailing slash is not
// doubled.
TEST(SqliteRegistryFileTest, DefaultPathFollowsTheEnvironment) {
  const passwd* user = getpwuid(getuid());
  ASSERT_NE(user, nullptr);
  // Copied at once, since getpwuid returns storage that a later call may overwrite.
  const std::string account_home = user->pw_dir;
  struct Case {
    const char* registry;  // nullptr: unset
    const char* xdg;
    const char* home;
    std::string expected;
  };
  const Case cases[] = {
      {"/r/x.db", "/x", "/h", "/r/x.db"},
      {"relative.db", nullptr, "/h", "relative.db"},
      {"", "/x", "/h", "/x/LimeSifter/registry.sqlite3"},
      {nullptr, "/x", "/h", "/x/LimeSifter/registry.sqlite3"},
      {nullptr, "/x/", "/h", "/x/LimeSifter/registry.sqlite3"},
      {nullptr, "", "/h", "/h/.config/LimeSifter/registry.sqlite3"},
      {nullptr, "x/relative", "/h", "/h/.config/LimeSifter/registry.sqlite3"},
      {nullptr, nullptr, "/h", "/h/.config/LimeSifter/registry.sqlite3"},
      {nullptr, nullptr, "/h/", "/h/.config/LimeSifter/registry.sqlite3"},
      {nullptr, nullptr, nullptr,
       account_home + "/.config/LimeSifter/registry.sqlite3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("LIMESIFTER_REGISTRY=") +
                 (c.registry ? c.registry : "(unset)") +
                 " XDG_CONFIG_HOME=" + (c.xdg ? c.xdg : "(unset)") +
                 " HOME=" + (c.home ? c.home : "(unset)"));
    // The three guards restore the variables at the end of each pass, so no case sees the settings
    // of the one before.
    ScopedEnv registry("LIMESIFTER_REGISTRY", c.registry);
    ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
    ScopedEnv home("HOME", c.home);
    EXPECT_EQ(SqliteRegistry::DefaultPath(), c.expected);
  }
}

// Only plain decimal digits from 0 to 600000 are accepted. Leading zeros do not mean octal, so
// "0100" is 100, not 64. A sign, a space, a unit, a fraction or a number too large gives the
// default; 600001 is not cut down to 600000.
TEST(SqliteRegistryFileTest, DefaultBusyTimeoutFollowsTheEnvironment) {
  constexpr int kDefault = SqliteRegistry::kDefaultBusyTimeoutMs;
  struct Case {
    const char* value;  // nullptr: unset
    int expected;
  };
  const Case cases[] = {
      {nullptr, kDefault},  {"", kDefault},       {"250", 250},
      {"0", 0},             {"0100", 100},        {"600000", 600000},
      {"600001", kDefault}, {"99999999999999999999", kDefault},
      {"-1", kDefault},     {"+5", kDefault},     {"1.5", kDefault},
      {" 10", kDefault},    {"10 ", kDefault},    {"10ms", kDefault},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("LIMESIFTER_REGISTRY_BUSY_TIMEOUT_MS=") +
                 (c.value ? c.value : "(unset)"));
    ScopedEnv timeout("LIMESIFTER_REGISTRY_BUSY_TIMEOUT_MS", c.value);
    EXPECT_EQ(SqliteRegistry::DefaultBusyTimeoutMs(), c.expected);
  }
}

// A deleted key's values must not linger in the file, unseen.
TEST(SqliteRegistryFileTest, DeletedKeysLeaveNoValuesBehind) {
  ScratchFolder dir;
  const std::string file = dir.File("registry.sqlite3");
  {
    SqliteRegistry registry(file);
    SeedValue(registry, "Gone\\Leaf", "a", REG_TYPE_BINARY, {1});
    SeedValue(registry, "Gone\\Leaf", "b", REG_TYPE_BINARY, {2});
    SeedValue(registry, "Kept", "c", REG_TYPE_BINARY, {3});
    // The leaf goes first, because a key that still has subkeys is not deleted.
    ASSERT_EQ(registry.DeleteKey("Gone\\Leaf"), kRegSuccess);
    ASSERT_EQ(registry.DeleteKey("Gone"), kRegSuccess);
  }
  sqlite3* db = nullptr;
  // Counting the rows directly, through SQLite, finds values that no key leads to any more and
  // that the registry would not show. Opening read-only keeps the check from changing the file.
  ASSERT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
            SQLITE_OK);
  sqlite3_stmt* count = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM key_values", -1, &count,
                               nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
  // Of the three values seeded, the two of Gone\Leaf went with their key, leaving the one under
  // Kept.
  EXPECT_EQ(sqlite3_column_int(count, 0), 1);
  sqlite3_finalize(count);
  sqlite3_close(db);
}

// A handle stands for the key it was opened on, not for its path. When another instance deletes
// that key and makes a new one at the same path, the old handle must answer "deleted" and not
// slide over to the new key.
TEST(SqliteRegistryFileTest, HandleOfAKeyAnotherInstanceDeletedStaysDeleted) {
  ScratchFolder dir;
  SqliteRegistry holder(dir.File("registry.sqlite3"));
  SqliteRegistry other(dir.File("registry.sqlite3"));
  SeedValue(holder, "k", "v", REG_TYPE_BINARY, {1});
  HeldKey key(holder);
  ASSERT_EQ(key.Open("k", RegAccess::kAllAccess), kRegSuccess);
  ASSERT_EQ(other.DeleteKey("k"), kRegSuccess);
  SeedValue(other, "k", "v", REG_TYPE_BINARY, {2});  // a new key, same path
  std::uint32_t size = 0;
  // Null type and data pointers ask for the size alone; even that must fail on a deleted key.
  EXPECT_EQ(holder.QueryValue(key.get(), "v", nullptr, nullptr, &size),
            kExpectKeyDeleted);
  const std::uint8_t data[1] = {3};
  EXPECT_EQ(holder.SetValue(key.get(), "v", REG_TYPE_BINARY, data, 1),
            kExpectKeyDeleted);
  // Still 2: the refused write of 3 did not reach the new key.
  EXPECT_EQ(ReadValue(holder, "k", "v").data, Bytes{2});
}

// The processes start on a store that does not exist yet, so they compete to create the database
// and the shared parent "Procs" as well as to write their own keys.
TEST(SqliteRegistryProcessesTest, WritesOfSeveralProcessesAllLand) {
  ScratchFolder dir;
  const std::string file = dir.File("registry.sqlite3");
  constexpr int kProcesses = 6;
  constexpr int kKeys = 15;
  RunInProcesses(kProcesses, [&](int process) {
    // Opened inside the child, so that each process has its own connection; an SQLite connection
    // must not be carried across fork.
    SqliteRegistry registry(file);
    for (int i = 0; i < kKeys; ++i) {
      const std::string path = "Procs\\P" + std::to_string(process) + "\\K" +
                               std::to_string(i);
      RegKey key = 0;
      if (registry.CreateKey(path.c_str(), &key) != kRegSuccess) return 1;
      // The data names its writer and key, so a value that landed in the wrong place shows up as
      // well as a lost one.
      const std::uint8_t data[2] = {static_cast<std::uint8_t>(process),
                                    static_cast<std::uint8_t>(i)};
      RegResult set = registry.SetValue(key, "v", REG_TYPE_BINARY, data, 2);
      registry.CloseKey(key);
      if (set != kRegSuccess) return 2;
    }
    return 0;
  });
  // Opened after the children have exited, this instance looks for all 6 * 15 = 90 values.
  SqliteRegistry registry(file);
  for (int process = 0; process < kProcesses; ++process) {
    for (int i = 0; i < kKeys; ++i) {
      const std::string path = "Procs\\P" + std::to_string(process) + "\\K" +
                               std::to_string(i);
      EXPECT_EQ(ReadValue(registry, path, "v").data,
                (Bytes{static_cast<std::uint8_t>(process),
                       static_cast<std::uint8_t>(i)}))
          << path;
    }
  }
}

// Each process adds one to a shared counter many times, reading and writing
// under the exclusive lock: no increment may be lost.
TEST(SqliteRegistryProcessesTest, ExclusiveScansDoNotLoseUpdates) {
  ScratchFolder dir;
  const std::string file = dir.File("registry.sqlite3");
  constexpr int kProcesses = 4;
  constexpr int kIncrements = 40;
  RunInProcesses(kProcesses, [&](int) {
    // Thirty seconds of patience, because each process may have to queue behind the three others
    // for every one of its increments.
    SqliteRegistry registry(file, 30000);
    for (int i = 0; i < kIncrements; ++i) {
      // The lock must be taken before the read. Otherwise two processes could both read 7 and both
      // write 8, losing one increment.
      if (!registry.BeginExclusive()) return 1;
      RegKey key = 0;
      if (registry.CreateKey("Counter", &key) != kRegSuccess) return 2;
      std::uint8_t bytes[4] = {};
      std::uint32_t size = sizeof bytes;
      RegResult read = registry.QueryValue(key, "n", nullptr, bytes, &size);
      // The first process to get here finds no value yet; that counts as 0, while other errors end
      // the child.
      if (read != kRegSuccess && read != kRegFileNotFound) return 3;
      std::uint32_t n = read == kRegSuccess ? ToStyle(Bytes(bytes, bytes + 4)) : 0;
      ++n;
      // Little-endian, the reverse of ToStyle: the final 160 is stored as A0 00 00 00.
      const std::uint8_t next[4] = {
          static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
          static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 24)};
      if (registry.SetValue(key, "n", REG_TYPE_DWORD, next, 4) != kRegSuccess) {
        return 4;
      }
      registry.CloseKey(key);
      // Releasing the lock commits the new count, and only then may the next process read it.
      registry.EndExclusive();
    }
    return 0;
  });
  SqliteRegistry registry(file);
  // 4 processes times 40 increments make 160; a smaller number means updates were lost.
  EXPECT_EQ(ToStyle(ReadValue(registry, "Counter", "n").data),
            std::uint32_t{kProcesses * kIncrements});
}

// The child is forked before this process opens the database: SQLite's
// bookkeeping of its own locks must not be inherited.
TEST(SqliteRegistryProcessesTest, AWriterWaitsForTheExclusiveHolder) {
  ScratchFolder dir;
  const std::string file = dir.File("registry.sqlite3");
  int locked[2];
  ASSERT_EQ(pipe(locked), 0);
  pid_t child = fork();
  if (child == 0) {
    close(locked[1]);
    char c;
    // Waits for the parent's word that the lock is held. End of file instead of a byte means the
    // parent gave up, and the child leaves with a status of its own.
    if (read(locked[0], &c, 1) != 1) _exit(3);
    SqliteRegistry registry(file);
    RegKey key = 0;
    if (registry.CreateKey("Waiting", &key) != kRegSuccess) _exit(1);
    registry.CloseKey(key);
    _exit(0);
  }
  close(locked[0]);
  ASSERT_GT(child, 0);
  SqliteRegistry holder(file);
  // Checked with EXPECT, so that on failure the test goes on to release the child and wait for it.
  const bool began = holder.BeginExclusive();
  EXPECT_TRUE(began);
  // Sent only after BeginExclusive, so the child's CreateKey cannot slip in before the lock.
  EXPECT_EQ(write(locked[1], "x", 1), 1);
  close(locked[1]);
  // Gives a child that is not held back time to write and exit. The pause must stay shorter than
  // the child's default busy timeout, or the child would give up with status 1.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  int status = 0;
  // With WNOHANG, 0 means the child is still running, which here means still waiting for the lock.
  EXPECT_EQ(waitpid(child, &status, WNOHANG), 0) << "wrote through the lock";
  SeedKey(holder, "Held");
  holder.EndExclusive();
  // Now a blocking wait: with the lock released the child's write has to go through.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  SqliteRegistry reader(file);
  EXPECT_EQ(OpenResult(reader, "Held"), kRegSuccess);
  EXPECT_EQ(OpenResult(reader, "Waiting"), kRegSuccess);
}

// Changes made under the lock are visible to their maker at once and to other instances only after
// EndExclusive. Meanwhile other readers are not held up, but other writers are.
TEST(SqliteRegistryExclusiveTest, ChangesShowWhenTheLockIsReleased) {
  ScratchFolder dir;
  SqliteRegistry holder(dir.File("registry.sqlite3"));
  // A short timeout of 100 ms, since the blocked changes below are meant to run into it.
  SqliteRegistry other(dir.File("registry.sqlite3"), 100);
  SeedValue(other, "Before", "v", REG_TYPE_BINARY, {1});
  ASSERT_TRUE(holder.BeginExclusive());
  // The lock does not nest: a second call answers false and leaves the first hold in force, as the
  // steps below rely on.
  EXPECT_FALSE(holder.BeginExclusive());  // already held
  SeedValue(holder, "Inside", "v", REG_TYPE_BINARY, {2});
  EXPECT_EQ(ReadValue(holder, "Inside", "v").data, Bytes{2});
  // Others read what was there before, and their changes wait.
  EXPECT_EQ(OpenResult(other, "Inside"), kRegFileNotFound);
  EXPECT_EQ(ReadValue(other, "Before", "v").data, Bytes{1});
  RegKey key = 0;
  EXPECT_EQ(other.CreateKey("Blocked", &key), kExpectBusy);
  EXPECT_EQ(other.DeleteKey("Before"), kExpectBusy);
  // Neither the reads nor the refused CreateKey may leave a handle open.
  EXPECT_EQ(other.OpenHandleCount(), 0u);
  holder.EndExclusive();
  EXPECT_EQ(ReadValue(other, "Inside", "v").data, Bytes{2});
  // Without the lock every operation is its own again.
  SeedValue(holder, "After", "v", REG_TYPE_BINARY, {3});
  EXPECT_EQ(ReadValue(other, "After", "v").data, Bytes{3});
  EXPECT_EQ(other.DeleteKey("Before"), kRegSuccess);
}

// A refused operation under the lock undoes only itself; changes made before and after it are
// committed together at the end.
TEST(SqliteRegistryExclusiveTest, AFailedOperationInsideLeavesTheRestStanding) {
  ScratchFolder dir;
  SqliteRegistry registry(dir.File("registry.sqlite3"));
  SeedKey(registry, "Parent\\Child");
  ASSERT_TRUE(registry.BeginExclusive());
  SeedValue(registry, "First", "v", REG_TYPE_BINARY, {1});
  EXPECT_EQ(registry.DeleteKey("Parent"), kRegAccessDenied);
  EXPECT_EQ(registry.DeleteKey("Nowhere"), kRegFileNotFound);
  SeedValue(registry, "Second", "v", REG_TYPE_BINARY, {2});
  registry.EndExclusive();
  // A separate instance sees only what was committed, not what the first one might still hold
  // back.
  SqliteRegistry reader(dir.File("registry.sqlite3"));
  EXPECT_EQ(ReadValue(reader, "First", "v").data, Bytes{1});
  EXPECT_EQ(ReadValue(reader, "Second", "v").data, Bytes{2});
  EXPECT_EQ(OpenResult(reader, "Parent\\Child"), kRegSuccess);
}

TEST(SqliteRegistryExclusiveTest, OnlyOneHolderAtATime) {
  ScratchFolder dir;
  SqliteRegistry holder(dir.File("registry.sqlite3"));
  SqliteRegistry other(dir.File("registry.sqlite3"), 100);
  ASSERT_TRUE(holder.BeginExclusive());
  EXPECT_FALSE(other.BeginExclusive());
  holder.EndExclusive();
  EXPECT_TRUE(other.BeginExclusive());
  other.EndExclusive();
}

// A reader that keeps its read lock keeps the commit from being made: the
// changes are dropped, and the write lock with them.
TEST(SqliteRegistryExclusiveTest, AFailedCommitRollsBackAndReleasesTheLock) {
  ScratchFolder dir;
  const std::string file = dir.File("registry.sqlite3");
  SqliteRegistry holder(file, 100);
  SeedKey(holder, "Before");
  sqlite3* reader = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &reader), SQLITE_OK);
  // BEGIN alone takes no lock; it is the SELECT that takes the read lock, and the open transaction
  // keeps it until COMMIT.
  ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM keys;", nullptr,
                         nullptr, nullptr),
            SQLITE_OK);
  // A reader does not prevent taking the write lock, only the commit, so this still succeeds.
  ASSERT_TRUE(holder.BeginExclusive());
  SeedKey(holder, "Dropped");
  // The commit waits out the holder's 100 ms for the reader and then fails, so "Dropped" is rolled
  // back.
  holder.EndExclusive();
  sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(reader);
  SqliteRegistry other(file, 100);
  EXPECT_EQ(OpenResult(other, "Dropped"), kRegFileNotFound);
  EXPECT_EQ(OpenResult(other, "Before"), kRegSuccess);
  // This write would be answered "busy" if the failed commit had left the lock in place.
  SeedKey(other, "Later");
}

TEST(SqliteRegistryExclusiveTest, DestroyingTheHolderCommits) {
  ScratchFolder dir;
  {
    SqliteRegistry holder(dir.File("registry.sqlite3"));
    ASSERT_TRUE(holder.BeginExclusive());
    // EndExclusive is left out on purpose: the destructor has to commit the key and free the lock.
    SeedKey(holder, "Kept");
  }
  SqliteRegistry other(dir.File("registry.sqlite3"), 100);
  EXPECT_EQ(OpenResult(other, "Kept"), kRegSuccess);
}

TEST(SqliteRegistryExclusiveTest, EndWithoutBeginDoesNothing) {
  ScratchFolder dir;
  SqliteRegistry registry(dir.File("registry.sqlite3"));
  // Called before any database exists, then again below after an ordinary write, which it must not
  // undo.
  registry.EndExclusive();
  SeedValue(registry, "k", "v", REG_TYPE_BINARY, {1});
  registry.EndExclusive();
  SqliteRegistry reader(dir.File("registry.sqlite3"));
  EXPECT_EQ(ReadValue(reader, "k", "v").data, Bytes{1});
}

// Stores that cannot be used answer errors, never success, never "no such
// key" (which would pass for an empty store), and are left as they were.
TEST(SqliteRegistryUnusableTest, EveryOperationAnswersAnError) {
  ScratchFolder dir;
  {
    ASSERT_TRUE(WriteWholeFile(dir.File("plain-file"), "not a folder\n"));
    std::string garbage;
    // 64 copies of 29 characters make 1856 bytes, well past SQLite's 100-byte header, so the file
    // is rejected for its content and not for being short.
    for (int i = 0; i < 64; ++i) garbage += "this is not a database file. ";
    ASSERT_TRUE(WriteWholeFile(dir.File("garbage.sqlite3"), garbage));
  }
  {
    sqlite3* db = nullptr;
    // A sound SQLite database, refused only because of the format number in user_version.
    ASSERT_EQ(sqlite3_open(dir.File("later.sqlite3").c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "CREATE TABLE t(x); PRAGMA user_version = 99;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
  }
  const std::string paths[] = {
      "",                                     // no name at all
      dir.File("plain-file/registry.sqlite3"),  // a file where a folder must be
      dir.File(""),                           // a folder
      dir.File("garbage.sqlite3"),
      dir.File("later.sqlite3"),              // a format of a later version
  };
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    const bool is_file = std::filesystem::is_regular_file(path);
    const std::optional<std::string> before =
        is_file ? ReadWholeFile(path) : std::nullopt;
    SqliteRegistry registry(path);
    RegKey key = 0;
    // The three calls run in order while the list is being built, before the first result is
    // checked.
    for (RegResult result : {registry.OpenKey("k", RegAccess::kRead, &key),
                             registry.CreateKey("k", &key),
                             registry.DeleteKey("k")}) {
      EXPECT_EQ(result, kExpectIoFailed);
    }
    EXPECT_FALSE(registry.BeginExclusive());
    // Ending after a failed begin must be harmless too.
    registry.EndExclusive();
    EXPECT_EQ(registry.OpenHandleCount(), 0u);
    MyData data(registry);
    // A marker value: reads and writes that fail must leave the caller's style as it was.
    data.style = kUntouched;
    EXPECT_FALSE(data.ReadStyle("cmd"));
    // Reporting kNoProfile here would let an unusable store pass for an empty one.
    EXPECT_EQ(ReadFound(data, "cmd"), ProfileRead::kStoreFailed);
    EXPECT_FALSE(data.WriteStyle("cmd"));
    EXPECT_EQ(data.style, kUntouched);
    if (is_file) {
      EXPECT_EQ(ReadWholeFile(path), before);
    }
  }
}

// A registry of ours whose pages after the first, where the keys lie, have
// been damaged: it opens, and every look at a key fails as the store's
// failure.
TEST(SqliteRegistryUnusableTest, ADamagedDatabaseAnswersIoFailed) {
  ScratchFolder dir;
  const std::string path = dir.File("damaged.sqlite3");
  {
    // The block closes the registry before the file is damaged, so everything it wrote is on disk.
    SqliteRegistry registry(path);
    MyData data(registry);
    data.style = 1;
    ASSERT_TRUE(data.WriteStyle("cmd"));
  }
  {
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(0, std::ios::end);
    const std::streamoff size = file.tellp();
    // Without anything past byte 4096 there would be nothing to damage, and a smaller size would
    // make the length below negative.
    ASSERT_GT(size, 4096);
    file.seekp(4096);
    // Overwrites the rest in place. The first 4096 bytes, with SQLite's header, and the file's
    // length stay as they were, so the file still looks like a registry when opened.
    file << std::string(static_cast<std::size_t>(size - 4096), '\xA5');
  }
  // Taken after the damage, to show at the end that the failed operations did not write to the
  // file.
  const std::optional<std::string> before = ReadWholeFile(path);
  SqliteRegistry registry(path);
  RegKey key = 0;
  EXPECT_EQ(registry.OpenKey(ProfileKeyPath("cmd").c_str(), RegAccess::kRead, &key),
            kExpectIoFailed);
  EXPECT_EQ(registry.CreateKey("k", &key), kExpectIoFailed);
  EXPECT_EQ(registry.DeleteKey("k"), kExpectIoFailed);
  MyData data(registry);
  data.style = kUntouched;
  EXPECT_EQ(ReadFound(data, "cmd"), ProfileRead::kStoreFailed);
  EXPECT_FALSE(data.WriteStyle("cmd"));
  EXPECT_EQ(data.style, kUntouched);
  EXPECT_EQ(registry.OpenHandleCount(), 0u);
  EXPECT_EQ(ReadWholeFile(path), before);
}

// A failed opening is not remembered: the same instance works as soon as the obstacle is gone,
// without being made anew.
TEST(SqliteRegistryUnusableTest, OpeningIsTriedAgainOnTheNextOperation) {
  ScratchFolder dir;
  ASSERT_TRUE(WriteWholeFile(dir.File("blocker"), "in the way\n"));
  SqliteRegistry registry(dir.File("blocker/registry.sqlite3"));
  RegKey key = 0;
  EXPECT_NE(registry.CreateKey("k", &key), kRegSuccess);
  // Removes the file standing where the parent folder belongs; the next CreateKey makes that
  // folder and the database in it.
  std::filesystem::remove(dir.File("blocker"));
  ASSERT_EQ(registry.CreateKey("k", &key), kRegSuccess);
  EXPECT_EQ(registry.CloseKey(key), kRegSuccess);
  EXPECT_TRUE(std::filesystem::is_regular_file(dir.File("blocker/registry.sqlite3")));
}

}  // namespace
}  // namespace limesifter::testing
