/*
 * Maps the registry interface onto the ANSI functions, turning handles into RegKey values and back
 * and passing Windows error codes through as results. Paths are taken below HKEY_CURRENT_USER,
 * while values are reached through a key from OpenKey or CreateKey that is later given to
 * CloseKey. BeginExclusive and EndExclusive bracket a sequence of such calls with a mutex kept in
 * mutex_; the other methods do not check that it is held.
 */
#include "platform/win32/win32_registry.h"

#include "platform/win32/windows_api.h"

namespace limesifter::win32 {
namespace {

HKEY ToHandle(RegKey key) { return reinterpret_cast<HKEY>(key); }
RegKey FromHandle(HKEY key) { return reinterpret_cast<RegKey>(key); }

REGSAM ToSam(RegAccess access) {
  switch (access) {
    case RegAccess::kRead:
      return KEY_READ;
    case RegAccess::kSetValue:
      return KEY_SET_VALUE;
    // Leaves the switch for the return below, which also serves a value outside the enumeration.
    case RegAccess::kAllAccess:
      break;
  }
  return KEY_ALL_ACCESS;
}

}  // namespace

RegResult Win32Registry::OpenKey(const char* path, RegAccess access,
                                 RegKey* key) {
  HKEY opened = nullptr;
  if (key == nullptr) return ERROR_INVALID_PARAMETER;
  // A missing key is an error here, unlike in CreateKey; on failure *key becomes 0, so no stale
  // handle remains.
  LONG result = ::RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, ToSam(access),
                                &opened);
  *key = result == ERROR_SUCCESS ? FromHandle(opened) : 0;
  return result;
}

RegResult Win32Registry::CreateKey(const char* path, RegKey* key) {
  HKEY created = nullptr;
  if (key == nullptr) return ERROR_INVALID_PARAMETER;
  // Opens the key if it exists already, and makes missing parent keys on the way.
  LONG result = ::RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr,
                                  REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                  nullptr, &created, nullptr);
  *key = result == ERROR_SUCCESS ? FromHandle(created) : 0;
  return result;
}

RegResult Win32Registry::QueryValue(RegKey key, const char* name,
                                    std::uint32_t* type, std::uint8_t* data,
                                    std::uint32_t* size) {
  DWORD value_type = 0;
  // *size goes in as the capacity of data and comes out as the value's size: with 4 for a 10-byte
  // value the result is ERROR_MORE_DATA and *size becomes 10.
  DWORD value_size = size != nullptr ? *size : 0;
  LONG result = ::RegQueryValueExA(ToHandle(key), name, nullptr, &value_type,
                                   data, size != nullptr ? &value_size : nullptr);
  if (type != nullptr) *type = value_type;
  if (size != nullptr) *size = value_size;
  return result;
}

RegResult Win32Registry::SetValue(RegKey key, const char* name,
                                  std::uint32_t type, const std::uint8_t* data,
                                  std::uint32_t size) {
  return ::RegSetValueExA(ToHandle(key), name, 0, type, data, size);
}

RegResult Win32Registry::DeleteValue(RegKey key, const char* name) {
  return ::RegDeleteValueA(ToHandle(key), name);
}

RegResult Win32Registry::CloseKey(RegKey key) {
  return ::RegCloseKey(ToHandle(key));
}

RegResult Win32Registry::DeleteKey(const char* path) {
  // Windows refuses this while the key still has subkeys.
  return ::RegDeleteKeyA(HKEY_CURRENT_USER, path);
}

bool Win32Registry::BeginExclusive() {
  // FALSE creates the mutex unowned, so the process that makes it and those that open it later all
  // acquire it through the wait below.
  HANDLE mutex = ::CreateMutexA(nullptr, FALSE, "Local\\LimeSifter.ProfileScan");
  if (mutex == nullptr) return false;
  DWORD waited = ::WaitForSingleObject(mutex, kExclusiveWaitMs);
  // An abandoned mutex is ours now: its holder died, the store is whole.
  if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
    ::CloseHandle(mutex);
    return false;
  }
  // The mutex belongs to the thread that waited, so EndExclusive must run on that same thread.
  mutex_ = mutex;
  return true;
}

void Win32Registry::EndExclusive() {
  // Nothing is held after a failed BeginExclusive or an earlier EndExclusive.
  if (mutex_ == nullptr) return;
  ::ReleaseMutex(static_cast<HANDLE>(mutex_));
  ::CloseHandle(static_cast<HANDLE>(mutex_));
  mutex_ = nullptr;
}

}  // namespace limesifter::win32
