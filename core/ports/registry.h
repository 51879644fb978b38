// The registry as the profile store uses it: the current user's hive and the
// handful of ANSI operations it needs. Key paths and value names are byte
// strings (code page 932), relative to the current user's root.
#pragma once

#include <cstdint>

namespace limesifter {

using RegKey = std::uintptr_t;  // opaque; 0 is never a valid key
using RegResult = long;         // 0: success, else a system error code

constexpr RegResult kRegSuccess = 0;
constexpr RegResult kRegFileNotFound = 2;
constexpr RegResult kRegAccessDenied = 5;
constexpr RegResult kRegMoreData = 234;

constexpr std::uint32_t REG_TYPE_BINARY = 3;
constexpr std::uint32_t REG_TYPE_DWORD = 4;

enum class RegAccess { kRead, kSetValue, kAllAccess };

class Registry {
 public:
  virtual ~Registry() = default;
  // RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, access, key)
  virtual RegResult OpenKey(const char* path, RegAccess access,
                            RegKey* key) = 0;
  // RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, no class,
  // REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, no security, key, no disposition)
  virtual RegResult CreateKey(const char* path, RegKey* key) = 0;
  // RegQueryValueExA: *size is the buffer's size on entry and the data's
  // size on return; data longer than the buffer fails with kRegMoreData.
  virtual RegResult QueryValue(RegKey key, const char* name,
                               std::uint32_t* type, std::uint8_t* data,
                               std::uint32_t* size) = 0;
  // RegSetValueExA
  virtual RegResult SetValue(RegKey key, const char* name, std::uint32_t type,
                             const std::uint8_t* data, std::uint32_t size) = 0;
  // RegDeleteValueA
  virtual RegResult DeleteValue(RegKey key, const char* name) = 0;
  // RegCloseKey
  virtual RegResult CloseKey(RegKey key) = 0;
  // RegDeleteKeyA(HKEY_CURRENT_USER, path): the key must have no subkeys.
  virtual RegResult DeleteKey(const char* path) = 0;

  // Holds off every other process's exclusive section until EndExclusive,
  // waiting a bounded time for one that is running; false when the lock
  // could not be had. Guards a scan of several operations that must see and
  // change the store as one.
  virtual bool BeginExclusive() = 0;
  virtual void EndExclusive() = 0;
};

}  // namespace limesifter
