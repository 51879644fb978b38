// control_probe.dll, the census's control for runtime_probe.dll
// (tests/win32/process_census.h): linked as the probe is, with the same
// runtime pieces, it imports every function the probe imports and does
// nothing else. What its loads leave in the heaps is Wine's share of loading
// such a DLL. The probe's census checks that the two import the same.
#include <errno.h>
#include <io.h>

#include <cstddef>
#include <cstring>

#include "platform/win32/windows_api.h"

namespace {

// The linker keeps an import only when something refers to it: the probe's
// own imports, all but those of the C runtime's start-up and the runtime
// pieces, which come along by themselves.
const void* const kImports[] = {
    // kernel32.dll
    reinterpret_cast<const void*>(&::CreateThread),
    reinterpret_cast<const void*>(&::GetModuleHandleW),
    reinterpret_cast<const void*>(&::LoadLibraryW),
    // What the C++ runtime's members that the probe's code takes import
    // differs with the compiler (runtime/win32 names the ones checked).
#if __GNUC__ >= 14
    reinterpret_cast<const void*>(&::FormatMessageA),
    reinterpret_cast<const void*>(&::LocalFree),
    reinterpret_cast<const void*>(&::WaitForSingleObject),
    reinterpret_cast<const void*>(&std::strerror),
#else
    reinterpret_cast<const void*>(&::_close),
#endif
    // msvcrt.dll
    reinterpret_cast<const void*>(&::_errno),
    reinterpret_cast<const void*>(&::_read),
    reinterpret_cast<const void*>(
        static_cast<void* (*)(const void*, int, std::size_t)>(&::memchr)),
    reinterpret_cast<const void*>(&std::memcmp),
    reinterpret_cast<const void*>(&std::memcpy),
    reinterpret_cast<const void*>(&std::memmove),
    reinterpret_cast<const void*>(&std::memset),
};

}  // namespace

// The census's use of the control: how many of the imports above the loader
// bound (all of them).
extern "C" __declspec(dllexport) int ControlBoundImports() {
  int bound = 0;
  for (const void* address : kImports) bound += address != nullptr;
  return bound;
}
