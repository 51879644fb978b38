#include "platform/posix/sqlite_registry.h"

#include <fcntl.h>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "core/text/lead_byte.h"

namespace limesifter::posix {
namespace {

// System error codes beyond those the profile store names.
constexpr RegResult kInvalidHandle = 6;      // ERROR_INVALID_HANDLE
constexpr RegResult kInvalidParameter = 87;  // ERROR_INVALID_PARAMETER
constexpr RegResult kBadPathname = 161;      // ERROR_BAD_PATHNAME
constexpr RegResult kBusy = 170;             // ERROR_BUSY
constexpr RegResult kIoFailed = 1016;        // ERROR_REGISTRY_IO_FAILED
constexpr RegResult kKeyDeleted = 1018;      // ERROR_KEY_DELETED
constexpr RegResult kNoAccess = 998;         // ERROR_NOACCESS

// This version and the root id below are repeated as literals in kSchema and must be changed
// together with it.
constexpr int kSchemaVersion = 1;
constexpr std::int64_t kRootId = 1;

// Keys form a tree under the root row (id 1, empty path). `path` is the
// folded full path and identifies a key; `name` is the last component as
// first created. AUTOINCREMENT keeps a deleted key's id from being handed to
// a new key, so a handle to a deleted key never reaches a newer one.
constexpr char kSchema[] =
    "CREATE TABLE IF NOT EXISTS keys("
    "  id INTEGER PRIMARY KEY AUTOINCREMENT,"
    "  parent INTEGER REFERENCES keys(id),"
    "  name BLOB NOT NULL,"
    "  path BLOB NOT NULL UNIQUE);"
    "CREATE INDEX IF NOT EXISTS keys_by_parent ON keys(parent);"
    "CREATE TABLE IF NOT EXISTS key_values("
    "  key_id INTEGER NOT NULL REFERENCES keys(id) ON DELETE CASCADE,"
    "  folded_name BLOB NOT NULL,"
    "  name BLOB NOT NULL,"
    "  type INTEGER NOT NULL,"
    "  data BLOB NOT NULL,"
    "  PRIMARY KEY(key_id, folded_name));"
    "INSERT OR IGNORE INTO keys(id, parent, name, path) VALUES(1, NULL, x'', x'');"
    "PRAGMA user_version = 1;";

// A failing store never answers "not found" (2), which would pass for a
// missing profile: it is busy, refused or broken.
RegResult FromSqlite(sqlite3* db, int rc) {
  // The low byte is the primary code; the bits above it only refine it. SQLITE_IOERR_WRITE, 778,
  // becomes 10, SQLITE_IOERR.
  switch (rc & 0xff) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE:
      return kRegSuccess;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return kBusy;
    case SQLITE_PERM:
    case SQLITE_READONLY:
    case SQLITE_AUTH:
      return kRegAccessDenied;
    case SQLITE_CANTOPEN:
    case SQLITE_IOERR: {
      // The file system's own refusal, as the registry would say it.
      const int error = db != nullptr ? sqlite3_system_errno(db) : 0;
      return error == EACCES || error == EPERM ? kRegAccessDenied : kIoFailed;
    }
    default:
      return kIoFailed;
  }
}

// Walks `text` by characters; calls emit(first, count) for each, count 1 or 2.
template <typename Emit>
void ForEachChar(const char* text, Emit emit) {
  for (const char* p = text; *p != '\0';) {
    // The second byte of a code-page-932 character can equal '\' or an ASCII letter: 0x95 0x5C is
    // one character, not a character and a separator. A lead byte right before the terminator
    // counts as 1, so the walk cannot step past the end.
    std::size_t count =
        IsCp932LeadByte(static_cast<unsigned char>(*p)) && p[1] != '\0' ? 2 : 1;
    emit(p, count);
    p += count;
  }
}

void AppendFolded(std::string* out, const char* first, std::size_t count) {
  // Only single-byte A to Z are folded; a two-byte character is copied whole, since changing its
  // second byte would make another character.
  if (count == 1 && *first >= 'A' && *first <= 'Z') {
    *out += static_cast<char>(*first - 'A' + 'a');
  } else {
    out->append(first, count);
  }
}

// Gives the form under which value names are compared. Null and "" both give the empty name, so
// they address the same value.
std::string FoldName(const char* name) {
  std::string folded;
  if (name != nullptr) {
    ForEachChar(name, [&](const char* first, std::size_t count) {
      AppendFolded(&folded, first, count);
    });
  }
  return folded;
}

// A parsed key path. The two vectors run in parallel: names[i] is stored for display when a key is
// created, folded[i] goes into the path that identifies it.
struct KeyPath {
  std::vector<std::string> names;   // as given
  std::vector<std::string> folded;  // ASCII letters in lower case

  // The folded path of the first `depth` components.
  std::string FoldedPrefix(std::size_t depth) const {
    std::string path;
    // With folded components "soft" and "app", depth 1 gives "soft", depth 2 gives "soft\app", and
    // depth 0 gives the empty path of the root row.
    for (std::size_t i = 0; i < depth; ++i) {
      if (i != 0) path += '\\';
      path += folded[i];
    }
    return path;
  }
};

// Null and "" name the root. Paths are relative to the hive: a leading '\'
// makes one malformed. Empty components (doubled or trailing separators) are
// skipped.
bool ParseKeyPath(const char* path, KeyPath* out) {
  // Components are appended to *out, so the caller passes a fresh KeyPath; leaving it empty here
  // is what names the root.
  if (path == nullptr) return true;
  if (*path == '\\') return false;
  std::string name;
  std::string folded;
  ForEachChar(path, [&](const char* first, std::size_t count) {
    if (count == 1 && *first == '\\') {
      if (!name.empty()) {
        out->names.push_back(std::move(name));
        out->folded.push_back(std::move(folded));
      }
      // Needed even after the moves above, which leave the strings in an unspecified state.
      name.clear();
      folded.clear();
      return;
    }
    name.append(first, count);
    AppendFolded(&folded, first, count);
  });
  // The last component has no separator after it, so it is added here; after a trailing '\' there
  // is nothing left to add.
  if (!name.empty()) {
    out->names.push_back(std::move(name));
    out->folded.push_back(std::move(folded));
  }
  return true;
}

// A prepared statement that remembers its first error. After a failed prepare or bind, later binds
// do nothing and Step returns that error, so callers need to check only the result of Step. The
// destructor finalizes it, which also ends a read that stopped at its first row.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) {
    rc_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr);
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  void BindInt(int index, std::int64_t value) {
    if (rc_ == SQLITE_OK) rc_ = sqlite3_bind_int64(stmt_, index, value);
  }
  // Always a blob, so that comparisons are byte for byte; an empty one is
  // an empty blob, not NULL.
  void BindBytes(int index, const void* data, std::size_t size) {
    static const char kNothing = 0;
    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so temporaries such as the
    // result of FoldName may be passed.
    if (rc_ == SQLITE_OK) {
      rc_ = sqlite3_bind_blob64(stmt_, index, size != 0 ? data : &kNothing,
                                size, SQLITE_TRANSIENT);
    }
  }
  void BindBytes(int index, const std::string& bytes) {
    BindBytes(index, bytes.data(), bytes.size());
  }

  // SQLITE_ROW, SQLITE_DONE or the error.
  int Step() {
    if (rc_ != SQLITE_OK) return rc_;
    int rc = sqlite3_step(stmt_);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) rc_ = rc;
    return rc;
  }

  sqlite3_stmt* get() const { return stmt_; }

 private:
  sqlite3_stmt* stmt_ = nullptr;
  int rc_;
};

int Exec(sqlite3* db, const char* sql) {
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// One operation's changes, made whole or not at all. Outside BeginExclusive
// the write lock is taken at once (BEGIN IMMEDIATE waits in the busy handler;
// a deferred transaction upgrading to write would fail at once instead);
// inside, the operation is a savepoint of the held transaction.
class WriteTransaction {
 public:
  explicit WriteTransaction(sqlite3* db)
      : db_(db), nested_(sqlite3_get_autocommit(db) == 0) {
    // The autocommit flag is off only while a transaction is open, so nested_ is true between
    // BeginExclusive and EndExclusive.
    rc_ = Exec(db_, nested_ ? "SAVEPOINT registry_operation" : "BEGIN IMMEDIATE");
    active_ = rc_ == SQLITE_OK;
  }
  ~WriteTransaction() {
    if (!active_) return;
    if (nested_) {
      // ROLLBACK TO undoes the changes but leaves the savepoint open; RELEASE then removes it, and
      // the outer transaction goes on with its earlier changes intact.
      Exec(db_, "ROLLBACK TO registry_operation");
      Exec(db_, "RELEASE registry_operation");
    } else {
      Exec(db_, "ROLLBACK");
    }
  }
  WriteTransaction(const WriteTransaction&) = delete;
  WriteTransaction& operator=(const WriteTransaction&) = delete;

  int rc() const { return rc_; }
  int Commit() {
    int rc = Exec(db_, nested_ ? "RELEASE registry_operation" : "COMMIT");
    // A failed commit leaves active_ set, so the destructor still rolls back and the connection is
    // not left inside the transaction.
    if (rc == SQLITE_OK) active_ = false;
    return rc;
  }

 private:
  sqlite3* db_;
  bool nested_;
  // True from a successful begin until a successful Commit: the time in which the destructor has
  // something to undo.
  bool active_;
  int rc_;
};

// Whether the key row still exists: SQLITE_ROW, SQLITE_DONE (deleted) or the
// error.
int FindKeyRow(sqlite3* db, std::int64_t key_id) {
  Statement find(db, "SELECT 1 FROM keys WHERE id = ?1");
  find.BindInt(1, key_id);
  return find.Step();
}

// Creates the folders above `file` that are missing, as `mkdir -p` would.
void MakeParentFolders(const std::string& file) {
  // The search starts at 1 to pass over a leading '/': "/a/b/r.db" makes "/a" and then "/a/b".
  // Failure is not reported here; it shows when the database is opened.
  for (std::size_t slash = file.find('/', 1); slash != std::string::npos;
       slash = file.find('/', slash + 1)) {
    std::string folder = file.substr(0, slash);
    // A doubled slash yields a prefix that ends in '/', whose folder the pass before has already
    // handled.
    if (folder.empty() || folder.back() == '/') continue;
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return;
  }
}

int SchemaVersion(sqlite3* db, int* version) {
  Statement read(db, "PRAGMA user_version");
  int rc = read.Step();
  // If no row comes back, this returns SQLITE_DONE and leaves *version untouched; callers treat
  // anything but SQLITE_OK as failure.
  if (rc != SQLITE_ROW) return rc;
  *version = sqlite3_column_int(read.get(), 0);
  return SQLITE_OK;
}

// Makes the tables of a new database; SQLITE_OK also for an existing one.
int PrepareSchema(sqlite3* db) {
  int version = 0;
  int rc = SchemaVersion(db, &version);
  if (rc != SQLITE_OK) return rc;
  // An existing database returns here without taking the write lock, so opening it does not wait
  // for another writer.
  if (version == kSchemaVersion) return SQLITE_OK;
  if (version != 0) return SQLITE_NOTADB;  // a later format: leave it alone
  WriteTransaction transaction(db);
  if (transaction.rc() != SQLITE_OK) return transaction.rc();
  // Another process may have made them while this one waited for the lock.
  rc = SchemaVersion(db, &version);
  if (rc != SQLITE_OK) return rc;
  if (version == 0) {
    // kSchema also sets user_version, in the same transaction, so the version cannot read 1 while
    // the tables are missing.
    rc = Exec(db, kSchema);
    if (rc != SQLITE_OK) return rc;
  } else if (version != kSchemaVersion) {
    return SQLITE_NOTADB;
  }
  return transaction.Commit();
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Why the system refuses the database file, asked anew: SQLite retries a
// refused open read-only, and its own error number is the retry's. 0 when
// nothing is refused now.
int OpenRefusal(const std::string& path, bool create) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd >= 0) {
    ::close(fd);
    return 0;
  }
  if (errno != ENOENT || !create) return errno;
  // Not there: whether it could be made in its folder.
  return ::access(FolderOf(path).c_str(), W_OK | X_OK) == 0 ? 0 : errno;
}

// Why the database file cannot be written: the file's refusal, else its
// folder's (which must take the journal); "" when neither refuses.
std::string WriteRefusal(const std::string& path) {
  if (::access(path.c_str(), W_OK) != 0) return std::strerror(errno);
  if (::access(FolderOf(path).c_str(), W_OK | X_OK) != 0) {
    return "its folder: " + std::string(std::strerror(errno));
  }
  return std::string();
}

std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

// Only stores the settings; the file is first touched by the call that needs it. Handles count up
// from 1, which leaves 0 unused at the start.
SqliteRegistry::SqliteRegistry(std::string path, int busy_timeout_ms)
    : path_(std::move(path)), busy_timeout_ms_(busy_timeout_ms),
      next_handle_(1) {}

SqliteRegistry::~SqliteRegistry() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (db_ == nullptr) return;
  // An exclusive section still open at destruction is committed, or rolled back if that fails.
  if (in_exclusive_ && Exec(db_, "COMMIT") != SQLITE_OK) Exec(db_, "ROLLBACK");
  sqlite3_close_v2(db_);
}

std::string SqliteRegistry::DefaultPath() {
  const char* explicit_path = std::getenv("LIMESIFTER_REGISTRY");
  // Taken as given, even when relative, with nothing appended.
  if (explicit_path != nullptr && *explicit_path != '\0') return explicit_path;
  std::string config;
  // A relative XDG_CONFIG_HOME is not valid and is ignored.
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg != nullptr && xdg[0] == '/') {
    config = WithoutTrailingSlashes(xdg);
  } else {
    const char* home = std::getenv("HOME");
    // Without a usable HOME, the user database supplies the home folder. If that has none either,
    // the empty path returned makes EnsureOpen fail.
    if (home == nullptr || *home == '\0') {
      const passwd* user = getpwuid(getuid());
      home = user != nullptr ? user->pw_dir : nullptr;
    }
    if (home == nullptr || *home == '\0') return std::string();
    config = WithoutTrailingSlashes(home);
    // The root folder already ends in '/'. HOME "/home/u/" leads to
    // "/home/u/.config/LimeSifter/registry.sqlite3", and HOME "/" to
    // "/.config/LimeSifter/registry.sqlite3".
    if (config != "/") config += '/';
    config += ".config";
  }
  if (config != "/") config += '/';
  return config + "LimeSifter/registry.sqlite3";
}

int SqliteRegistry::DefaultBusyTimeoutMs() {
  const char* text = std::getenv("LIMESIFTER_REGISTRY_BUSY_TIMEOUT_MS");
  if (text == nullptr || *text == '\0') return kDefaultBusyTimeoutMs;
  long long value = 0;
  for (const char* c = text; *c != '\0'; ++c) {
    // Signs, spaces and units all count as invalid and select the default; "0" is accepted and
    // turns waiting off.
    if (*c < '0' || *c > '9') return kDefaultBusyTimeoutMs;
    value = value * 10 + (*c - '0');
    // Tested after each digit, so a long run of digits is turned down before value can overflow.
    if (value > kLongestBusyTimeoutMs) return kDefaultBusyTimeoutMs;
  }
  return static_cast<int>(value);
}

RegResult SqliteRegistry::Answer(sqlite3* db, int rc) {
  const RegResult result = FromSqlite(db, rc);
  if (result == kRegSuccess) return result;
  std::string why = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  // The system's own reason where the file system was asked: after other
  // failures SQLite's error number may be one it looked past. A database it
  // opened read-only says nothing of why: the file or its folder is asked.
  std::string refused;
  switch (rc & 0xff) {
    case SQLITE_CANTOPEN:
    case SQLITE_IOERR:
    case SQLITE_PERM:
      if (int error = db != nullptr ? sqlite3_system_errno(db) : 0) {
        refused = std::strerror(error);
      }
      break;
    case SQLITE_READONLY:
      refused = WriteRefusal(path_);
      break;
    default:
      break;
  }
  if (!refused.empty()) why += " (" + refused + ")";
  last_failure_ = std::move(why);
  return result;
}

RegResult SqliteRegistry::CheckKeyExists(std::int64_t key_id) {
  const int rc = FindKeyRow(db_, key_id);
  if (rc == SQLITE_ROW) return kRegSuccess;
  if (rc == SQLITE_DONE) return kKeyDeleted;
  return Answer(db_, rc);
}

RegResult SqliteRegistry::EnsureOpen(Use use) {
  if (db_ != nullptr && schema_ready_) return kRegSuccess;
  if (db_ == nullptr) {
    // An empty name would make SQLite open a private temporary database.
    if (path_.empty()) {
      last_failure_ = "no path for the database (no home folder)";
      return kIoFailed;
    }
    if (use == Use::kChange) MakeParentFolders(path_);
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(
        path_.c_str(), &db,
        SQLITE_OPEN_READWRITE | (use == Use::kChange ? SQLITE_OPEN_CREATE : 0),
        nullptr);
    // Looking makes nothing: where there is no database there is no key.
    if (use == Use::kLook && (rc & 0xff) == SQLITE_CANTOPEN && db != nullptr &&
        sqlite3_system_errno(db) == ENOENT) {
      sqlite3_close_v2(db);
      return kRegFileNotFound;
    }
    if (rc == SQLITE_OK) rc = sqlite3_busy_timeout(db, busy_timeout_ms_);
    if (rc == SQLITE_OK) rc = Exec(db, "PRAGMA foreign_keys = ON");
    if (rc != SQLITE_OK) {
      RegResult result = Answer(db, rc);
      if ((rc & 0xff) == SQLITE_CANTOPEN) {
        if (int refusal = OpenRefusal(path_, use == Use::kChange)) {
          last_failure_ = std::string(sqlite3_errstr(rc)) + " (" +
                          std::strerror(refusal) + ")";
        }
      }
      sqlite3_close_v2(db);  // also after a failed open
      return result != kRegSuccess ? result : kIoFailed;
    }
    db_ = db;
  }
  // Looking at a database without the tables finds no key; only a change
  // makes them.
  int version = 0;
  int rc = use == Use::kChange ? PrepareSchema(db_) : SchemaVersion(db_, &version);
  if (rc == SQLITE_OK && use == Use::kLook && version != 0 &&
      version != kSchemaVersion) {
    rc = SQLITE_NOTADB;  // a later format: leave it alone
  }
  if (rc != SQLITE_OK) {
    RegResult result = Answer(db_, rc);
    if (rc == SQLITE_NOTADB && sqlite3_errcode(db_) == SQLITE_OK) {
      last_failure_ = "the database is of a later format";
    }
    sqlite3_close_v2(db_);
    db_ = nullptr;
    return result != kRegSuccess ? result : kIoFailed;
  }
  schema_ready_ = use == Use::kChange || version == kSchemaVersion;
  return kRegSuccess;
}

// Consults only the handle table, so success does not mean that the key's row still exists.
// Callers already hold mutex_, and this must not lock it again.
RegResult SqliteRegistry::LookUp(RegKey key, Handle* handle) const {
  auto found = handles_.find(key);
  if (found == handles_.end()) return kInvalidHandle;
  *handle = found->second;
  return kRegSuccess;
}

// Opening one key twice gives two independent handles, each with its own access.
RegKey SqliteRegistry::AddHandle(std::int64_t key_id, RegAccess access) {
  RegKey key = next_handle_++;
  handles_[key] = Handle{key_id, access};
  return key;
}

RegResult SqliteRegistry::OpenKey(const char* path, RegAccess access,
                                  RegKey* key) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (key == nullptr) return kInvalidParameter;
  KeyPath parsed;
  if (!ParseKeyPath(path, &parsed)) return kBadPathname;
  const RegResult opened = EnsureOpen(Use::kLook);
  const bool no_keys = opened == kRegFileNotFound ||
                       (opened == kRegSuccess && !schema_ready_);
  // The hive's root is there whether or not a store is: a store without
  // keys holds it alone, and has no value (QueryValue).
  if (no_keys && parsed.names.empty()) {
    *key = AddHandle(kRootId, access);
    return kRegSuccess;
  }
  if (no_keys) return kRegFileNotFound;
  if (opened != kRegSuccess) return opened;
  Statement find(db_, "SELECT id FROM keys WHERE path = ?1");
  find.BindBytes(1, parsed.FoldedPrefix(parsed.folded.size()));
  int rc = find.Step();
  if (rc == SQLITE_DONE) return kRegFileNotFound;
  if (rc != SQLITE_ROW) return Answer(db_, rc);
  *key = AddHandle(sqlite3_column_int64(find.get(), 0), access);
  return kRegSuccess;
}

RegResult SqliteRegistry::CreateKey(const char* path, RegKey* key) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (key == nullptr) return kInvalidParameter;
  KeyPath parsed;
  if (!ParseKeyPath(path, &parsed)) return kBadPathname;
  if (RegResult opened = EnsureOpen(Use::kChange); opened != kRegSuccess) {
    return opened;
  }
  WriteTransaction transaction(db_);
  if (transaction.rc() != SQLITE_OK) return Answer(db_, transaction.rc());
  std::int64_t id = kRootId;
  for (std::size_t depth = 1; depth <= parsed.names.size(); ++depth) {
    const std::string folded_path = parsed.FoldedPrefix(depth);
    Statement find(db_, "SELECT id FROM keys WHERE path = ?1");
    find.BindBytes(1, folded_path);
    int rc = find.Step();
    if (rc == SQLITE_ROW) {
      id = sqlite3_column_int64(find.get(), 0);
      continue;
    }
    if (rc != SQLITE_DONE) return Answer(db_, rc);
    Statement insert(db_,
                     "INSERT INTO keys(parent, name, path) VALUES(?1, ?2, ?3)");
    insert.BindInt(1, id);
    insert.BindBytes(2, parsed.names[depth - 1]);
    insert.BindBytes(3, folded_path);
    rc = insert.Step();
    if (rc != SQLITE_DONE) return Answer(db_, rc);
    id = sqlite3_last_insert_rowid(db_);
  }
  if (int rc = transaction.Commit(); rc != SQLITE_OK) return Answer(db_, rc);
  *key = AddHandle(id, RegAccess::kAllAccess);
  return kRegSuccess;
}

RegResult SqliteRegistry::QueryValue(RegKey key, const char* name,
                                     std::uint32_t* type, std::uint8_t* data,
                                     std::uint32_t* size) {
  std::lock_guard<std::mutex> lock(mutex_);
  Handle handle{};
  if (RegResult found = LookUp(key, &handle); found != kRegSuccess) return found;
  if (handle.access == RegAccess::kSetValue) return kRegAccessDenied;
  if (data != nullptr && size == nullptr) return kInvalidParameter;
  // A handle's key was found in a database with the tables, or is the root
  // of a store without them, which has no value.
  if (RegResult opened = EnsureOpen(Use::kLook); opened != kRegSuccess) {
    return opened;
  }
  if (!schema_ready_) return kRegFileNotFound;
  Statement find(db_,
                 "SELECT v.type, v.data FROM keys k LEFT JOIN key_values v"
                 " ON v.key_id = k.id AND v.folded_name = ?2 WHERE k.id = ?1");
  find.BindInt(1, handle.key_id);
  find.BindBytes(2, FoldName(name));
  int rc = find.Step();
  if (rc == SQLITE_DONE) return kKeyDeleted;
  if (rc != SQLITE_ROW) return Answer(db_, rc);
  if (sqlite3_column_type(find.get(), 0) == SQLITE_NULL) return kRegFileNotFound;
  const auto stored_type =
      static_cast<std::uint32_t>(sqlite3_column_int64(find.get(), 0));
  const void* stored = sqlite3_column_blob(find.get(), 1);
  const auto needed = static_cast<std::uint32_t>(sqlite3_column_bytes(find.get(), 1));
  if (type != nullptr) *type = stored_type;
  if (data != nullptr && *size < needed) {
    *size = needed;
    return kRegMoreData;
  }
  if (data != nullptr && needed != 0) std::memcpy(data, stored, needed);
  if (size != nullptr) *size = needed;
  return kRegSuccess;
}

RegResult SqliteRegistry::SetValue(RegKey key, const char* name,
                                   std::uint32_t type, const std::uint8_t* data,
                                   std::uint32_t size) {
  std::lock_guard<std::mutex> lock(mutex_);
  Handle handle{};
  if (RegResult found = LookUp(key, &handle); found != kRegSuccess) return found;
  if (handle.access == RegAccess::kRead) return kRegAccessDenied;
  if (data == nullptr && size != 0) return kNoAccess;
  if (RegResult opened = EnsureOpen(Use::kChange); opened != kRegSuccess) {
    return opened;
  }
  WriteTransaction transaction(db_);
  if (transaction.rc() != SQLITE_OK) return Answer(db_, transaction.rc());
  if (RegResult exists = CheckKeyExists(handle.key_id); exists != kRegSuccess) {
    return exists;
  }
  // A value keeps the spelling of its name from when it was first set.
  Statement upsert(db_,
                   "INSERT INTO key_values(key_id, folded_name, name, type, data)"
                   " VALUES(?1, ?2, ?3, ?4, ?5)"
                   " ON CONFLICT(key_id, folded_name)"
                   " DO UPDATE SET type = excluded.type, data = excluded.data");
  upsert.BindInt(1, handle.key_id);
  upsert.BindBytes(2, FoldName(name));
  upsert.BindBytes(3, name != nullptr ? std::string(name) : std::string());
  upsert.BindInt(4, type);
  upsert.BindBytes(5, data, size);
  if (int rc = upsert.Step(); rc != SQLITE_DONE) return Answer(db_, rc);
  return Answer(db_, transaction.Commit());
}

RegResult SqliteRegistry::DeleteValue(RegKey key, const char* name) {
  std::lock_guard<std::mutex> lock(mutex_);
  Handle handle{};
  if (RegResult found = LookUp(key, &handle); found != kRegSuccess) return found;
  if (handle.access == RegAccess::kRead) return kRegAccessDenied;
  if (RegResult opened = EnsureOpen(Use::kChange); opened != kRegSuccess) {
    return opened;
  }
  WriteTransaction transaction(db_);
  if (transaction.rc() != SQLITE_OK) return Answer(db_, transaction.rc());
  if (RegResult exists = CheckKeyExists(handle.key_id); exists != kRegSuccess) {
    return exists;
  }
  Statement remove(db_,
                   "DELETE FROM key_values WHERE key_id = ?1 AND folded_name = ?2");
  remove.BindInt(1, handle.key_id);
  remove.BindBytes(2, FoldName(name));
  if (int rc = remove.Step(); rc != SQLITE_DONE) return Answer(db_, rc);
  if (sqlite3_changes(db_) == 0) return kRegFileNotFound;
  return Answer(db_, transaction.Commit());
}

RegResult SqliteRegistry::CloseKey(RegKey key) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Forgets the handle only; neither the key nor the database is touched, so this works even if
  // the file cannot be opened. Closing a handle twice gives kInvalidHandle.
  return handles_.erase(key) != 0 ? kRegSuccess : kInvalidHandle;
}

RegResult SqliteRegistry::DeleteKey(const char* path) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (path == nullptr) return kInvalidParameter;
  KeyPath parsed;
  if (!ParseKeyPath(path, &parsed)) return kBadPathname;
  if (parsed.names.empty()) return kRegAccessDenied;  // the hive's root
  if (RegResult opened = EnsureOpen(Use::kChange); opened != kRegSuccess) {
    return opened;
  }
  WriteTransaction transaction(db_);
  if (transaction.rc() != SQLITE_OK) return Answer(db_, transaction.rc());
  Statement find(db_, "SELECT id FROM keys WHERE path = ?1");
  find.BindBytes(1, parsed.FoldedPrefix(parsed.folded.size()));
  int rc = find.Step();
  if (rc == SQLITE_DONE) return kRegFileNotFound;
  if (rc != SQLITE_ROW) return Answer(db_, rc);
  const std::int64_t id = sqlite3_column_int64(find.get(), 0);
  Statement child(db_, "SELECT 1 FROM keys WHERE parent = ?1 LIMIT 1");
  child.BindInt(1, id);
  rc = child.Step();
  if (rc == SQLITE_ROW) return kRegAccessDenied;
  if (rc != SQLITE_DONE) return Answer(db_, rc);
  // The values go with their key (also by the foreign key's cascade).
  Statement values(db_, "DELETE FROM key_values WHERE key_id = ?1");
  values.BindInt(1, id);
  if (rc = values.Step(); rc != SQLITE_DONE) return Answer(db_, rc);
  Statement remove(db_, "DELETE FROM keys WHERE id = ?1");
  remove.BindInt(1, id);
  if (rc = remove.Step(); rc != SQLITE_DONE) return Answer(db_, rc);
  return Answer(db_, transaction.Commit());
}

bool SqliteRegistry::BeginExclusive() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (in_exclusive_ || EnsureOpen(Use::kChange) != kRegSuccess) return false;
  if (int rc = Exec(db_, "BEGIN IMMEDIATE"); rc != SQLITE_OK) {
    Answer(db_, rc);
    return false;
  }
  in_exclusive_ = true;
  return true;
}

void SqliteRegistry::EndExclusive() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!in_exclusive_) return;
  in_exclusive_ = false;
  // If the commit fails, everything since BeginExclusive is undone. Leaving the transaction open
  // would turn later writes into savepoints of it that never reach the file by themselves.
  if (Exec(db_, "COMMIT") != SQLITE_OK) Exec(db_, "ROLLBACK");
}

std::string SqliteRegistry::LastFailure() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return last_failure_;
}

std::string SqliteRegistry::TryChange() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (EnsureOpen(Use::kChange) != kRegSuccess) return last_failure_;
  // The schema's own number, set to what it is: page 1 is written to the
  // journal and the database, then rolled back.
  WriteTransaction transaction(db_);
  int rc = transaction.rc();
  if (rc == SQLITE_OK) rc = Exec(db_, "PRAGMA user_version = 1");
  if (rc != SQLITE_OK && Answer(db_, rc) != kRegSuccess) return last_failure_;
  return std::string();
}

// Counts handles rather than keys, so a key opened twice counts twice.
std::size_t SqliteRegistry::OpenHandleCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return handles_.size();
}

}  // namespace limesifter::posix
