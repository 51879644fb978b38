// The native build's registry: the current user's hive kept in an SQLite
// database, with the semantics of the Windows registry as the profile store
// sees them (see docs/registry-stand-in.md).
//
// Key paths and value names are code-page-932 byte strings. They split on
// '\' that stands as a character of its own (never on the trail byte of a
// double-byte character), ASCII letters compare case-insensitively, every
// other byte compares as itself. They reach SQLite only as bound parameters.
//
// The database is opened on the first operation, and again on the next one if
// that failed; only a change makes it (and its folders, and its tables)
// where there is none: looking there finds no key. Failures answer a system
// error code, never throw; LastFailure() says why in words. A store that
// fails never answers 2, which means "no such key or value": another
// process's lock outlasting the busy timeout answers 170 (ERROR_BUSY), a
// refusal of the file system 5 (ERROR_ACCESS_DENIED), a database that cannot
// be used 1016 (ERROR_REGISTRY_IO_FAILED).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "core/ports/registry.h"

struct sqlite3;

namespace limesifter::posix {

class SqliteRegistry final : public Registry {
 public:
  // How long an operation waits for another process's lock on the database.
  static constexpr int kDefaultBusyTimeoutMs = 5000;
  // The longest wait $LIMESIFTER_REGISTRY_BUSY_TIMEOUT_MS may ask for.
  static constexpr int kLongestBusyTimeoutMs = 600000;

  // `path`: the database file, UTF-8. Missing parent folders are created
  // (mode 0700) by the first change.
  explicit SqliteRegistry(std::string path,
                          int busy_timeout_ms = kDefaultBusyTimeoutMs);
  ~SqliteRegistry() override;
  SqliteRegistry(const SqliteRegistry&) = delete;
  SqliteRegistry& operator=(const SqliteRegistry&) = delete;

  // $LIMESIFTER_REGISTRY if set, else
  // ${XDG_CONFIG_HOME:-~/.config}/LimeSifter/registry.sqlite3.
  static std::string DefaultPath();
  // $LIMESIFTER_REGISTRY_BUSY_TIMEOUT_MS if it is a decimal number of
  // milliseconds up to kLongestBusyTimeoutMs, else kDefaultBusyTimeoutMs:
  // tests that hold the lock need not wait out the default.
  static int DefaultBusyTimeoutMs();

  RegResult OpenKey(const char* path, RegAccess access, RegKey* key) override;
  RegResult CreateKey(const char* path, RegKey* key) override;
  RegResult QueryValue(RegKey key, const char* name, std::uint32_t* type,
                       std::uint8_t* data, std::uint32_t* size) override;
  RegResult SetValue(RegKey key, const char* name, std::uint32_t type,
                     const std::uint8_t* data, std::uint32_t size) override;
  RegResult DeleteValue(RegKey key, const char* name) override;
  RegResult CloseKey(RegKey key) override;
  RegResult DeleteKey(const char* path) override;

  // Holds the database's write lock until EndExclusive: other processes can
  // still read what was committed before, but their changes wait (up to the
  // busy timeout). The operations in between form one transaction. False
  // when the lock could not be taken or is already held by this object.
  bool BeginExclusive() override;
  // Commits what was done since BeginExclusive and releases the lock; if the
  // commit cannot be made, the changes are rolled back. Nothing without
  // BeginExclusive.
  void EndExclusive() override;

  // Keys opened or created and not yet closed.
  std::size_t OpenHandleCount() const;

  // Why the last operation that failed did, in SQLite's words and, where the
  // file system refused, the system's ("unable to open database file
  // (Permission denied)"); "" when none failed.
  std::string LastFailure() const;
  // Whether the store can be changed, found by a change that is rolled
  // back: "" when it can, else why not, as LastFailure says it. Makes the
  // database as any change would.
  std::string TryChange();

 private:
  struct Handle {
    std::int64_t key_id;
    RegAccess access;
  };
  // Looking makes no folder, database or table: a database that is not
  // there, or has no tables yet, holds no key.
  enum class Use { kLook, kChange };

  RegResult EnsureOpen(Use use);
  // The answer for SQLite's result `rc`; a failure's reason is kept.
  RegResult Answer(sqlite3* db, int rc);
  RegResult CheckKeyExists(std::int64_t key_id);
  RegResult LookUp(RegKey key, Handle* handle) const;
  RegKey AddHandle(std::int64_t key_id, RegAccess access);

  std::string path_;
  int busy_timeout_ms_;
  sqlite3* db_ = nullptr;
  bool schema_ready_ = false;  // the tables are there
  bool in_exclusive_ = false;
  std::string last_failure_;
  RegKey next_handle_;
  std::map<RegKey, Handle> handles_;
  mutable std::mutex mutex_;
};

}  // namespace limesifter::posix
