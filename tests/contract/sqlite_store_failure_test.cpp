// The SQLite registry when its store fails: locked by another process for
// longer than the busy timeout, or refused by the file system. It must never
// answer "not found", which would pass for a missing profile, and the
// options dialog must then leave the stored option alone unless the user
// confirms.
#include <grp.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "core/ports/platform.h"
#include "platform/posix/sqlite_registry.h"
#include "profile/my_data.h"
#include "profile/profile_editing.h"
#include "tests/contract/profile_store_contract.h"
#include "tests/fakes/fake_file_system.h"
#include "tests/fakes/fake_module_resources.h"
#include "tests/fakes/recording_ui.h"
#include "tests/fakes/scripted_dialogs.h"
#include "standin/standin_library.h"
#include "tests/fakes/fake_document_files.h"
#include "tests/support/posix_scratch.h"
#include "tests/support/posix_whole_file.h"

namespace limesifter::testing {
namespace {

using posix::SqliteRegistry;

// The refused calls are compared with this exact code, so a not-found answer fails these tests
// just as success would.
constexpr RegResult kExpectBusy = 170;  // ERROR_BUSY
// Under a lock that nobody lets go, a call can wait this long before it is refused. The helpers
// that seed and read back take the default timeout, since they run while no lock is held.
constexpr int kShortWaitMs = 50;        // the busy timeout in these tests
constexpr char kCommand[] = "LimeSifter02";

// Another process's connection holding the database's exclusive lock: no
// one else may read or write until it lets go.
class ExclusiveHolder {
 public:
  // A second connection in this process can play the other process because SQLite arbitrates locks
  // between connections. BEGIN EXCLUSIVE takes the lock at once, where a plain BEGIN would wait
  // for the first statement that needs it. It shuts out readers only outside WAL mode, and the
  // busy reads below depend on that. The checks are EXPECT because a fatal assertion cannot return
  // from a constructor.
  explicit ExclusiveHolder(const std::string& file) {
    EXPECT_EQ(sqlite3_open(file.c_str(), &db_), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db_, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr),
              SQLITE_OK);
  }
  // The transaction ends before the connection closes. After an earlier Release only the close is
  // left to do.
  ~ExclusiveHolder() {
    Release();
    sqlite3_close(db_);
  }
  // A copy would close the same connection a second time.
  ExclusiveHolder(const ExclusiveHolder&) = delete;
  ExclusiveHolder& operator=(const ExclusiveHolder&) = delete;

  // May be called repeatedly: a dialog can release the lock, then the test body, then the
  // destructor, and only the first call sends COMMIT. The transaction wrote nothing, so committing
  // it leaves the stored data as it was.
  void Release() {
    if (held_) sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    held_ = false;
  }

 private:
  sqlite3* db_ = nullptr;
  bool held_ = true;
};

class SqliteStoreFailureTest : public ::testing::Test {
 protected:
  SqliteStoreFailureTest() : file_(scratch_.utf8() + "/registry.sqlite3") {}

  // The registry is gone when this returns, so the seed leaves no connection open beside the ones
  // under test. A failed assertion leaves only this helper, and the calling test runs on.
  void SeedStyle(std::uint32_t style) {
    SqliteRegistry registry(file_);
    MyData data(registry);
    data.style = style;
    ASSERT_TRUE(data.WriteStyle(kCommand));
  }
  // Reads through a new registry, so the answer comes from the file and not from anything the
  // registry under test may hold. A failed read gives nullopt, which equals no expected number.
  std::optional<std::uint32_t> StoredStyle() {
    SqliteRegistry registry(file_);
    MyData data(registry);
    if (!data.ReadStyle(kCommand)) return std::nullopt;
    return data.style;
  }

  // Must stay declared before file_, whose initializer asks it for the folder's path.
  ScratchFolder scratch_{"limesifter-contract"};
  std::string file_;
};

// Both a registry that opens the database under the lock and one that had
// opened it before.
TEST_F(SqliteStoreFailureTest, ALockedStoreAnswersBusyNeverNotFound) {
  // The seed and the warm registry's key must come before the holder, or they would meet the lock
  // themselves. The fresh registry gets its first call only once the lock is held.
  SeedStyle(1);
  SqliteRegistry fresh(file_, kShortWaitMs);
  SqliteRegistry warm(file_, kShortWaitMs);
  HeldKey held(warm);
  ASSERT_EQ(held.Open(ProfileKeyPath(kCommand), RegAccess::kRead), kRegSuccess);
  ExclusiveHolder holder(file_);

  for (SqliteRegistry* registry : {&fresh, &warm}) {
    SCOPED_TRACE(registry == &fresh ? "fresh" : "warm");
    RegKey key = 0;
    EXPECT_EQ(registry->OpenKey(ProfileKeyPath(kCommand).c_str(),
                                RegAccess::kRead, &key),
              kExpectBusy);
    // This key does not exist, but a registry that could not look has no grounds to say so.
    EXPECT_EQ(registry->OpenKey("Missing", RegAccess::kRead, &key), kExpectBusy);
    EXPECT_EQ(registry->CreateKey("New", &key), kExpectBusy);
    EXPECT_EQ(registry->DeleteKey("Missing"), kExpectBusy);
    EXPECT_FALSE(registry->BeginExclusive());

    MyData data(*registry);
    // A marker value: finding it again after the failed read and write shows that neither put a
    // default into the caller's data.
    data.style = kUntouched;
    EXPECT_EQ(ReadFound(data, kCommand), ProfileRead::kStoreFailed);
    EXPECT_FALSE(data.WriteStyle(kCommand));
    EXPECT_EQ(data.style, kUntouched);
  }
  std::uint8_t bytes[4] = {};
  std::uint32_t size = sizeof bytes;
  // A key opened before the lock is no way round it: its values are still read from the store.
  EXPECT_EQ(warm.QueryValue(held.get(), "style", nullptr, bytes, &size),
            kExpectBusy);
  // With the one successfully opened key closed, any handle still counted would have leaked from a
  // refused OpenKey or CreateKey.
  held.Close();
  EXPECT_EQ(fresh.OpenHandleCount() + warm.OpenHandleCount(), 0u);

  // The same registry that was just refused must read the seeded 1 once the lock is gone, so a
  // failure may not stick to it.
  holder.Release();
  MyData data(fresh);
  EXPECT_EQ(ReadFound(data, kCommand), ProfileRead::kRead);
  EXPECT_EQ(data.style, 1u);
}

// A dialog that lets the other process's lock go while it is open, as when
// the user takes a while.
class ReleasingDialog final : public DialogBackend {
 public:
  ReleasingDialog(ExclusiveHolder& holder, DialogOutcome outcome, bool release)
      : holder_(holder), outcome_(outcome), release_(release) {}
  // The lock goes before the outcome is returned, so a write that follows the dialog finds the
  // store free, while the read before it was refused.
  DialogOutcome RunOptionsDialog(void*, bool checked) override {
    shown_checked = checked;
    if (release_) holder_.Release();
    return outcome_;
  }
  // Starts as true so that the test's EXPECT_FALSE also fails when the dialog was never run.
  bool shown_checked = true;

 private:
  ExclusiveHolder& holder_;
  DialogOutcome outcome_;
  bool release_;
};

// One way out of the dialog and the style the store must then hold, having started from 1.
struct LockedDialogCase {
  const char* name;
  DialogOutcome outcome;
  bool lock_released_in_dialog;
  std::uint32_t stored_after;
};

// Lets GoogleTest name the case in its messages instead of dumping the struct's bytes.
void PrintTo(const LockedDialogCase& c, std::ostream* out) { *out << c.name; }

class SqliteLockedSetProfileTest
    : public SqliteStoreFailureTest,
      public ::testing::WithParamInterface<LockedDialogCase> {};

// The read fails under the lock, so the dialog opens unchecked although 1 is stored. Cancelling
// keeps the 1, even with the lock gone by then. OK with the box unchecked writes 0 if the lock
// went away, and leaves 1 if it did not.
TEST_P(SqliteLockedSetProfileTest, OnlyOkReplacesTheStoredOption) {
  const LockedDialogCase& c = GetParam();
  SeedStyle(1);
  ExclusiveHolder holder(file_);
  SqliteRegistry registry(file_, kShortWaitMs);
  FakeFileSystem files;
  FakeDocumentFiles document_files{files};
  standin::StandinDocumentLibrary documents{document_files};
  RecordingUi ui;
  ReleasingDialog dialog(holder, c.outcome, c.lock_released_in_dialog);
  FakeModuleResources module;
  Platform platform{documents, registry, ui, files, dialog, module};

  SetProfile(platform, kCommand);

  // Needed for the case that stays locked, since StoredStyle would otherwise be refused too. For
  // the others it does nothing.
  holder.Release();
  EXPECT_FALSE(dialog.shown_checked) << "the read cannot have succeeded";
  EXPECT_EQ(StoredStyle(), c.stored_after);
  EXPECT_TRUE(ui.texts.empty());
  EXPECT_EQ(registry.OpenHandleCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, SqliteLockedSetProfileTest,
    ::testing::Values(
        LockedDialogCase{"Cancelled", {kDialogCancel, false}, true, 1},
        LockedDialogCase{"NoDialog", {kDialogFailed, false}, true, 1},
        LockedDialogCase{"OkAfterTheLockWentAway", {kDialogOk, false}, true, 0},
        // The write waits its bounded time as well, then fails.
        LockedDialogCase{"OkWhileStillLocked", {kDialogOk, false}, false, 1}),
    [](const auto& info) { return info.param.name; });

// What a process that the file system refuses sees. As root the checks run
// in a child that has become nobody, since root may read anything.
constexpr int kChildPassed = 0;
// These two lie apart from the small numbers by which the checks name their failed step, and fit
// the eight bits of an exit status.
constexpr int kChildCannotDropRoot = 100;
constexpr int kChildCannotReach = 101;

// The checks answer by number because an assertion failing in the child would not reach the
// parent's results. The child leaves by _exit, so it neither runs the parent's exit handlers nor
// goes on with the remaining tests.
int AsUnprivileged(const std::function<int()>& checks) {
  pid_t child = fork();
  if (child == 0) {
    // Groups go first and the user last, since after setuid the process may no longer change the
    // others. Without root the checks run as the current user.
    if (geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(65534) != 0 ||
         setuid(65534) != 0 || geteuid() == 0)) {
      _exit(kChildCannotDropRoot);
    }
    _exit(checks());
  }
  int status = 0;
  // A failed fork or wait, or a child killed by a signal, gives -1, which matches none of the
  // codes and so fails the test.
  if (child < 0 || waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(SqliteStoreFailureTest, RefusalsOfTheFileSystemAnswerAccessDenied) {
  SeedStyle(1);
  // Others must be able to pass through the folder, or the child could not reach the file whatever
  // its mode.
  ASSERT_EQ(chmod(scratch_.utf8().c_str(), 0755), 0);

  // Readable, not writable: the profile is read, writes are refused.
  ASSERT_EQ(chmod(file_.c_str(), 0444), 0);
  // Each registry is made inside the child, because an SQLite connection must not be carried
  // across a fork.
  int read_only = AsUnprivileged([&] {
    // Tells a path closed further up, which skips the test, from a registry that fails to read.
    if (access(file_.c_str(), R_OK) != 0) return kChildCannotReach;
    SqliteRegistry registry(file_, kShortWaitMs);
    MyData data(registry);
    if (ReadFound(data, kCommand) != ProfileRead::kRead) return 1;
    RegKey key = 0;
    if (registry.CreateKey("New", &key) != kRegAccessDenied) return 2;
    if (data.WriteStyle(kCommand)) return 3;
    return kChildPassed;
  });
  if (read_only == kChildCannotDropRoot) {
    GTEST_SKIP() << "cannot run as an unprivileged user here";
  }
  if (read_only == kChildCannotReach) {
    GTEST_SKIP() << "the temporary folder is closed to an unprivileged user";
  }
  EXPECT_EQ(read_only, kChildPassed);

  // Not readable at all.
  ASSERT_EQ(chmod(file_.c_str(), 0), 0);
  // Needs no probe of its own: the first child has already shown that the path can be reached.
  int unreadable = AsUnprivileged([&] {
    SqliteRegistry registry(file_, kShortWaitMs);
    RegKey key = 0;
    if (registry.OpenKey(ProfileKeyPath(kCommand).c_str(), RegAccess::kRead,
                         &key) != kRegAccessDenied) {
      return 1;
    }
    MyData data(registry);
    if (ReadFound(data, kCommand) != ProfileRead::kStoreFailed) return 2;
    return kChildPassed;
  });
  EXPECT_EQ(unreadable, kChildPassed);

  // Without root, even the owner could not read the file back until its mode is restored.
  ASSERT_EQ(chmod(file_.c_str(), 0644), 0);
  EXPECT_EQ(StoredStyle(), 1u);
}

// A store that fails says why, in SQLite's words and, where the file system
// refused, the system's; a change tried and rolled back says why a store
// that can be read cannot be written.
TEST_F(SqliteStoreFailureTest, AFailureSaysWhy) {
  // A full 4096 bytes without SQLite's header, so it is refused for its content and not its size.
  ASSERT_TRUE(WriteWholeFile(scratch_.utf8() + "/junk", std::string(4096, 'x')));
  ASSERT_TRUE(WriteWholeFile(scratch_.utf8() + "/a-file", "not a folder"));
  {
    SqliteRegistry later(scratch_.utf8() + "/later.sqlite3");
    RegKey key = 0;
    ASSERT_EQ(later.CreateKey("made", &key), kRegSuccess);
    later.CloseKey(key);
  }
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((scratch_.utf8() + "/later.sqlite3").c_str(), &db),
            SQLITE_OK);
  // Raises the format number of a database the registry made itself, so the number is what sets it
  // apart.
  ASSERT_EQ(sqlite3_exec(db, "PRAGMA user_version = 2", nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  SeedStyle(1);
  struct Case {
    const char* name;
    std::string file;
    std::string why;
  };
  const Case cases[] = {
      {"NotADatabase", scratch_.utf8() + "/junk", "file is not a database"},
      {"BelowAFile", scratch_.utf8() + "/a-file/registry.sqlite3",
       "unable to open database file (Not a directory)"},
      {"AFolder", scratch_.utf8(), "unable to open database file (Is a directory)"},
      {"ALaterFormat", scratch_.utf8() + "/later.sqlite3",
       "the database is of a later format"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SqliteRegistry registry(c.file, kShortWaitMs);
    EXPECT_EQ(registry.LastFailure(), "");
    MyData data(registry);
    EXPECT_EQ(ReadFound(data, kCommand), ProfileRead::kStoreFailed);
    EXPECT_EQ(registry.LastFailure(), c.why);
    // A registry of its own, so the reason comes from the attempted change and not from the read
    // before it.
    SqliteRegistry other(c.file, kShortWaitMs);
    EXPECT_EQ(other.TryChange(), c.why);
  }

  {
    SqliteRegistry registry(file_, kShortWaitMs);
    EXPECT_EQ(registry.TryChange(), "");
    ExclusiveHolder holder(file_);
    MyData data(registry);
    EXPECT_EQ(ReadFound(data, kCommand), ProfileRead::kStoreFailed);
    EXPECT_EQ(registry.LastFailure(), "database is locked");
  }
  EXPECT_EQ(StoredStyle(), 1u);

  // Readable but not writable, by its folder or by itself: only a change
  // tells.
  const std::string folder = scratch_.utf8() + "/closed";
  // Both databases are seeded while everything is still writable; the modes close only afterwards.
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  ASSERT_EQ(chmod(scratch_.utf8().c_str(), 0755), 0);
  const std::string read_only_file = scratch_.utf8() + "/read-only.sqlite3";
  {
    SqliteRegistry seeded(read_only_file);
    MyData data(seeded);
    ASSERT_TRUE(data.WriteStyle(kCommand));
  }
  {
    SqliteRegistry seeded(folder + "/existing.sqlite3");
    MyData data(seeded);
    ASSERT_TRUE(data.WriteStyle(kCommand));
  }
  // Anyone may write the file itself: only the folder refuses.
  ASSERT_EQ(chmod((folder + "/existing.sqlite3").c_str(), 0666), 0);
  ASSERT_EQ(chmod(read_only_file.c_str(), 0444), 0);
  ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
  const int refused = AsUnprivileged([&] {
    if (access(read_only_file.c_str(), R_OK) != 0) return kChildCannotReach;
    SqliteRegistry no_folder(folder + "/registry.sqlite3", kShortWaitMs);
    MyData nothing(no_folder);
    // A database that does not exist reads as no profile, not as a failure; only the change, which
    // has to create the file, meets the closed folder.
    if (ReadFound(nothing, kCommand) != ProfileRead::kNoProfile) return 1;
    if (no_folder.TryChange() !=
        "unable to open database file (Permission denied)") {
      return 2;
    }
    SqliteRegistry in_closed(folder + "/existing.sqlite3", kShortWaitMs);
    MyData existing(in_closed);
    if (ReadFound(existing, kCommand) != ProfileRead::kRead) return 3;
    // The file may be written, but SQLite has to create its journal beside it, so the reason names
    // the folder.
    if (in_closed.TryChange() !=
        "attempt to write a readonly database (its folder: Permission denied)") {
      return 4;
    }
    SqliteRegistry read_only(read_only_file, kShortWaitMs);
    MyData data(read_only);
    if (ReadFound(data, kCommand) != ProfileRead::kRead) return 5;
    if (read_only.TryChange() !=
        "attempt to write a readonly database (Permission denied)") {
      return 6;
    }
    return kChildPassed;
  });
  // The modes are restored before the assertions that may leave the test, since an owner without
  // root cannot delete files from a folder closed to writing.
  ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
  ASSERT_EQ(chmod(read_only_file.c_str(), 0644), 0);
  ASSERT_NE(refused, kChildCannotDropRoot) << "cannot run as an unprivileged user";
  ASSERT_NE(refused, kChildCannotReach) << "the scratch folder is closed to it";
  EXPECT_EQ(refused, kChildPassed);
  // Neither the read nor the refused change may leave a database behind.
  EXPECT_FALSE(std::filesystem::exists(folder + "/registry.sqlite3"));
}

}  // namespace
}  // namespace limesifter::testing
