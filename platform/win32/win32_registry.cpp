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
    case RegAccess::kAllAccess:
      break;
  }
  return KEY_ALL_ACCESS;
}

}  // namespace

RegResult Win32Registry::OpenKey(const char* path, RegAccess access,
                                 RegKey* key) {
  HKEY opened = nullptr;
  LONG result = ::RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, ToSam(access),
                                &opened);
  if (key != nullptr) *key = result == ERROR_SUCCESS ? FromHandle(opened) : 0;
  return result;
}

RegResult Win32Registry::CreateKey(const char* path, RegKey* key) {
  HKEY created = nullptr;
  LONG result = ::RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr,
                                  REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                  nullptr, &created, nullptr);
  if (key != nullptr) *key = result == ERROR_SUCCESS ? FromHandle(created) : 0;
  return result;
}

RegResult Win32Registry::QueryValue(RegKey key, const char* name,
                                    std::uint32_t* type, std::uint8_t* data,
                                    std::uint32_t* size) {
  DWORD value_type = 0;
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
  return ::RegDeleteKeyA(HKEY_CURRENT_USER, path);
}

}  // namespace limesifter::win32
