// The registry in memory, with the semantics of the native stand-in (see
// docs/registry-stand-in.md), for unit tests: it counts the keys left open,
// fails a chosen call on request, logs every call and can be seeded and
// inspected directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/ports/registry.h"

namespace limesifter::testing {

enum class RegOp {
  kOpenKey,
  kCreateKey,
  kQueryValue,
  kSetValue,
  kDeleteValue,
  kCloseKey,
  kDeleteKey,
};

struct StoredValue {
  std::uint32_t type = 0;
  std::vector<std::uint8_t> data;

  friend bool operator==(const StoredValue& a, const StoredValue& b) {
    return a.type == b.type && a.data == b.data;
  }
};

class MemoryRegistry final : public Registry {
 public:
  MemoryRegistry();

  RegResult OpenKey(const char* path, RegAccess access, RegKey* key) override;
  RegResult CreateKey(const char* path, RegKey* key) override;
  RegResult QueryValue(RegKey key, const char* name, std::uint32_t* type,
                       std::uint8_t* data, std::uint32_t* size) override;
  RegResult SetValue(RegKey key, const char* name, std::uint32_t type,
                     const std::uint8_t* data, std::uint32_t size) override;
  RegResult DeleteValue(RegKey key, const char* name) override;
  RegResult CloseKey(RegKey key) override;
  RegResult DeleteKey(const char* path) override;
  bool BeginExclusive() override;
  void EndExclusive() override;

  // The next BeginExclusive fails (the lock is held elsewhere).
  void FailNextExclusive() { fail_exclusive_ = true; }
  // Exclusive sections open now, and all that were ever begun.
  int ExclusiveDepth() const { return exclusive_depth_; }
  int ExclusiveScans() const { return exclusive_scans_; }

  // Keys opened or created and not yet closed.
  std::size_t OpenKeyCount() const { return handles_.size(); }

  // The next call of `op` answers `code` and changes nothing; queued when
  // given more than once. A failed CloseKey still closes the key, as the
  // caller has no other way to let go of it.
  void FailNext(RegOp op, RegResult code);

  // One line per call, failed ones included, e.g.
  //   RegOpenKeyExA path=Software\X access=read
  //   RegCreateKeyExA path=Software\X
  //   RegQueryValueExA key=Software\X name=style
  //   RegSetValueExA key=Software\X name=style type=4 size=4
  //   RegDeleteValueA key=Software\X name=style
  //   RegCloseKey key=Software\X
  //   RegDeleteKeyA path=Software\X
  // where key= shows the path the key was opened with ("?" for a handle that
  // is not open) and access= one of read, set_value, all_access.
  const std::vector<std::string>& Log() const { return log_; }
  void ClearLog() { log_.clear(); }

  // Seeding, bypassing handles, failures and the log; missing parents are
  // made. A malformed path fails the running test.
  void PutKey(const std::string& path);
  void PutValue(const std::string& path, const std::string& name,
                std::uint32_t type, std::vector<std::uint8_t> data);

  // Inspection, by the same path and name rules as the operations.
  bool KeyExists(const std::string& path) const;
  std::optional<StoredValue> GetValue(const std::string& path,
                                      const std::string& name) const;

 private:
  struct Value {
    std::string name;  // as first set
    StoredValue stored;
  };
  struct Key {
    std::uint64_t id = 0;
    std::string name;    // as first created
    std::string parent;  // folded path; the root has none
    std::map<std::string, Value> values;  // by folded name
  };
  struct Handle {
    std::uint64_t key_id;
    RegAccess access;
    std::string path;  // as given, for the log
  };

  bool Injected(RegOp op, RegResult* code);
  Key* CreatePath(const std::vector<std::string>& names,
                  const std::vector<std::string>& folded);
  // The open key behind `key`: kRegSuccess, or why there is none.
  RegResult Resolve(RegKey key, Handle** handle, Key** found);
  std::string LogKey(RegKey key) const;

  std::map<std::string, Key> keys_;  // by folded path; "" is the root
  std::map<RegKey, Handle> handles_;
  std::map<RegOp, std::deque<RegResult>> failures_;
  std::vector<std::string> log_;
  std::uint64_t next_key_id_ = 1;
  RegKey next_handle_ = 0x1000;
  bool fail_exclusive_ = false;
  int exclusive_depth_ = 0;
  int exclusive_scans_ = 0;
};

}  // namespace limesifter::testing
