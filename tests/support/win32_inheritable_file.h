// A file opened as a child process's standard input or output: a handle the
// child inherits, for writing (made afresh) or for reading.
#pragma once

#include <string>

#include "platform/win32/windows_api.h"

namespace limesifter::testing {

inline HANDLE Inheritable(const std::string& path, bool write) {
  SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, TRUE};
  return ::CreateFileA(path.c_str(), write ? GENERIC_WRITE : GENERIC_READ,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, &attributes,
                       write ? CREATE_ALWAYS : OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace limesifter::testing
