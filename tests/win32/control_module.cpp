// CtrlSifter.dll, the census's control for LimeSifter.dll
// (tests/win32/process_census.h): linked as the module is, with the same
// runtime pieces, it imports every function the module imports, xdwapi.dll's
// by ordinal, and does nothing else. What its loads leave in the heaps is
// Wine's share of loading such a module. The module's census checks that the
// two import the same.
#include <cstddef>
#include <cstring>
#include <cwchar>

#include "docuworks/xdwapi.h"
#include "platform/win32/windows_api.h"
#include "tests/win32/control_imports.h"

namespace {

// The linker keeps an import only when something refers to it: the module's
// own imports, all but those of the C runtime's start-up and the runtime
// pieces, which come along by themselves, and those in
// control_imports.h.
const void* const kImports[] = {
    // advapi32.dll
    reinterpret_cast<const void*>(&::RegCloseKey),
    reinterpret_cast<const void*>(&::RegCreateKeyExA),
    reinterpret_cast<const void*>(&::RegDeleteKeyA),
    reinterpret_cast<const void*>(&::RegDeleteValueA),
    reinterpret_cast<const void*>(&::RegOpenKeyExA),
    reinterpret_cast<const void*>(&::RegQueryValueExA),
    reinterpret_cast<const void*>(&::RegSetValueExA),
    // kernel32.dll
    reinterpret_cast<const void*>(&::CreateMutexA),
    reinterpret_cast<const void*>(&::DeleteFileA),
    reinterpret_cast<const void*>(&::GetCurrentDirectoryA),
    reinterpret_cast<const void*>(&::GetCurrentProcessId),
    reinterpret_cast<const void*>(&::GetEnvironmentVariableW),
    reinterpret_cast<const void*>(&::GetFileAttributesA),
    reinterpret_cast<const void*>(&::GetModuleFileNameA),
    reinterpret_cast<const void*>(&::GetModuleHandleW),
    reinterpret_cast<const void*>(&::LoadLibraryW),
    reinterpret_cast<const void*>(&::MultiByteToWideChar),
    reinterpret_cast<const void*>(&::ReleaseMutex),
    reinterpret_cast<const void*>(&::WideCharToMultiByte),
    // msvcrt.dll: the rest in kRuntimeImports.
    reinterpret_cast<const void*>(&std::wcslen),
    // user32.dll
    reinterpret_cast<const void*>(&::CheckDlgButton),
    reinterpret_cast<const void*>(&::DialogBoxParamA),
    reinterpret_cast<const void*>(&::EndDialog),
    reinterpret_cast<const void*>(&::GetActiveWindow),
    reinterpret_cast<const void*>(&::GetLastActivePopup),
    reinterpret_cast<const void*>(&::GetMonitorInfoA),
    reinterpret_cast<const void*>(&::GetWindowLongA),
    reinterpret_cast<const void*>(&::GetWindowRect),
    reinterpret_cast<const void*>(&::IsDlgButtonChecked),
    reinterpret_cast<const void*>(&::LoadIconA),
    reinterpret_cast<const void*>(&::LoadImageA),
    reinterpret_cast<const void*>(&::MessageBoxA),
    reinterpret_cast<const void*>(&::MonitorFromWindow),
    reinterpret_cast<const void*>(&::SetWindowLongA),
    reinterpret_cast<const void*>(&::SetWindowPos),
    reinterpret_cast<const void*>(&::SystemParametersInfoA),
    // xdwapi.dll, by ordinal
    reinterpret_cast<const void*>(&::DwOpenDocument),
    reinterpret_cast<const void*>(&::DwCloseDocument),
    reinterpret_cast<const void*>(&::DwGetDocumentInfo),
    reinterpret_cast<const void*>(&::DwGetPageInfo),
    reinterpret_cast<const void*>(&::DwExtractPage),
    reinterpret_cast<const void*>(&::DwSaveDocument),
    reinterpret_cast<const void*>(&::DwGetAnnotationInfo),
    reinterpret_cast<const void*>(&::DwGetAnnotationAttribute),
    reinterpret_cast<const void*>(&::DwRemoveAnnotation),
    reinterpret_cast<const void*>(&::DwInsertDocument),
};

}  // namespace

// The census's use of the control: how many of the imports above the loader
// bound (all of them).
extern "C" __declspec(dllexport) int ControlBoundImports() {
  return limesifter::testing::control::BoundImports(kImports);
}
