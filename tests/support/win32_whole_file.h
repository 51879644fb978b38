// A whole file read and written as bytes, for the Windows tests: by a name
// in the ANSI code page, as the plug-in names files, or by a wide name, as
// std::filesystem::path::native() gives it in code shared with the native
// build.
#pragma once

#include <optional>
#include <string>

#include "platform/win32/windows_api.h"

namespace limesifter::testing {
namespace whole_file {

inline HANDLE OpenToRead(const std::string& path) {
  return ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}
inline HANDLE OpenToRead(const std::wstring& path) {
  return ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}
inline HANDLE OpenToWrite(const std::string& path) {
  return ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}
inline HANDLE OpenToWrite(const std::wstring& path) {
  return ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Everything left in the file; nullopt when it did not open or a read failed.
// The handle is closed.
inline std::optional<std::string> ReadAll(HANDLE file) {
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  std::string bytes;
  char buffer[4096];
  DWORD read = 0;
  BOOL ok = TRUE;
  while ((ok = ::ReadFile(file, buffer, sizeof buffer, &read, nullptr)) &&
         read > 0) {
    bytes.append(buffer, read);
  }
  ::CloseHandle(file);
  if (!ok) return std::nullopt;
  return bytes;
}

// Whether all of `bytes` went into the file and it closed. The handle is
// closed.
inline bool WriteAll(HANDLE file, const std::string& bytes) {
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const BOOL wrote = ::WriteFile(file, bytes.data(),
                                 static_cast<DWORD>(bytes.size()), &written,
                                 nullptr);
  const BOOL closed = ::CloseHandle(file);
  return wrote && closed && written == bytes.size();
}

}  // namespace whole_file

// The whole file; nullopt when it cannot be read.
inline std::optional<std::string> ReadWholeFile(const std::string& path) {
  return whole_file::ReadAll(whole_file::OpenToRead(path));
}
inline std::optional<std::string> ReadWholeFile(const std::wstring& path) {
  return whole_file::ReadAll(whole_file::OpenToRead(path));
}

// Makes or replaces the file with exactly `bytes`; false when it could not,
// so that a test can ASSERT on it.
inline bool WriteWholeFile(const std::string& path, const std::string& bytes) {
  return whole_file::WriteAll(whole_file::OpenToWrite(path), bytes);
}
inline bool WriteWholeFile(const std::wstring& path, const std::string& bytes) {
  return whole_file::WriteAll(whole_file::OpenToWrite(path), bytes);
}

}  // namespace limesifter::testing
