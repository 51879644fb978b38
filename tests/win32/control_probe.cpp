// control_probe.dll, the census's control for runtime_probe.dll
// (tests/win32/process_census.h): linked as the probe is, with the same
// runtime pieces, it imports every function the probe imports and does
// nothing else. What its loads leave in the heaps is Wine's share of loading
// such a DLL. The probe's census checks that the two import the same.
#include <cstddef>
#include <cstring>

#include "platform/win32/windows_api.h"
#include "tests/win32/control_imports.h"

namespace {

// The linker keeps an import only when something refers to it: the probe's
// own imports, all but those of the C runtime's start-up and the runtime
// pieces, which come along by themselves, and those in
// control_imports.h.
const void* const kImports[] = {
    // kernel32.dll
    reinterpret_cast<const void*>(&::CreateThread),
    reinterpret_cast<const void*>(&::GetModuleHandleW),
    reinterpret_cast<const void*>(&::LoadLibraryW),
};

}  // namespace

// The census's use of the control: how many of the imports above the loader
// bound (all of them).
extern "C" __declspec(dllexport) int ControlBoundImports() {
  return limesifter::testing::control::BoundImports(kImports);
}
