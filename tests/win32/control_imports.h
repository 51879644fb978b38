// What both census controls (control_module.cpp, control_probe.cpp) import
// alike: the C runtime's functions that the C++ runtime's members, which a
// DLL of this build takes along with its code, import, and which the
// linker keeps only when something refers to them. What they are differs
// with the compiler (runtime/win32 names the ones checked).
#pragma once

#include <errno.h>
#include <io.h>

#include <cstddef>
#include <cstring>

#include "platform/win32/windows_api.h"

namespace limesifter::testing::control {

inline const void* const kRuntimeImports[] = {
#if __GNUC__ >= 14
    reinterpret_cast<const void*>(&::FormatMessageA),
    reinterpret_cast<const void*>(&::LocalFree),
    reinterpret_cast<const void*>(&::WaitForSingleObject),
    reinterpret_cast<const void*>(&std::strerror),
#else
    reinterpret_cast<const void*>(&::_close),
#endif
    reinterpret_cast<const void*>(&::_errno),
    reinterpret_cast<const void*>(&::_read),
    reinterpret_cast<const void*>(
        static_cast<void* (*)(const void*, int, std::size_t)>(&::memchr)),
    reinterpret_cast<const void*>(&std::memcmp),
    reinterpret_cast<const void*>(&std::memcpy),
    reinterpret_cast<const void*>(&std::memmove),
    reinterpret_cast<const void*>(&std::memset),
};

// The census's use of a control: how many of its own imports and of the
// ones above the loader bound (all of them).
template <std::size_t N>
int BoundImports(const void* const (&own)[N]) {
  int bound = 0;
  for (const void* address : own) bound += address != nullptr;
  for (const void* address : kRuntimeImports) bound += address != nullptr;
  return bound;
}

}  // namespace limesifter::testing::control
