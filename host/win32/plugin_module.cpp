/*
 * Loads the plug-in DLL and binds its functions by name for the rest of the host. LoadPluginModule
 * chooses the path, loads the module and hands the handle to a Win32PluginModule, which then
 * resolves the exports; a caller gets either an object with all of them bound, or null and a
 * message in *error. The object owns the handle, so the function pointers are good only as long as
 * it lives.
 */
#include <windows.h>

#include <cstdlib>

#include "host/plugin_module.h"

namespace limesifter::host {
namespace {

class Win32PluginModule final : public PluginModule {
 public:
  explicit Win32PluginModule(HMODULE module) : module_(module) {}
  ~Win32PluginModule() override { FreeLibrary(module_); }

  // The document system resolves the decorated stdcall names.
  bool Resolve(std::string* error) {
    // Stops at the first export that is missing, so *error names that one. The number after @ is
    // the size of the arguments in bytes, as 32-bit stdcall decorates names: @12 stands for three
    // of four bytes.
    return Bind(exports_.ExecuteCommand, "_PLG_ExecuteCommand@4", error) &&
           Bind(exports_.EnumerateCommands, "_PLG_EnumerateCommands@12", error) &&
           Bind(exports_.Executable, "_PLG_Executable@8", error) &&
           Bind(exports_.GetCommandIcon, "_PLG_GetCommandIcon@8", error) &&
           Bind(exports_.Initialize, "_PLG_Initialize@4", error) &&
           Bind(exports_.Finalize, "_PLG_Finalize@4", error) &&
           Bind(exports_.CanFinalize, "_PLG_CanFinalize@4", error) &&
           Bind(exports_.CanSetProfile, "_PLG_CanSetProfile@4", error) &&
           Bind(exports_.IsCloningCommand, "_PLG_IsCloningCommand@4", error) &&
           Bind(exports_.RequireFiles, "_PLG_RequireFiles@4", error) &&
           Bind(exports_.IsParallel, "_PLG_IsParallel@4", error) &&
           Bind(exports_.SetProfile, "_PLG_SetProfile@4", error) &&
           Bind(exports_.GetNewClone, "_PLG_GetNewClone@8", error) &&
           Bind(exports_.ReleaseClone, "_PLG_ReleaseClone@4", error);
  }

 private:
  template <typename F>
  bool Bind(F& function, const char* name, std::string* error) {
    // F is deduced from the field, so the field's declared type alone decides how the export is
    // called; GetProcAddress checks only the name.
    function = reinterpret_cast<F>(
        reinterpret_cast<void*>(GetProcAddress(module_, name)));
    if (function == nullptr) *error = std::string("the plug-in lacks ") + name;
    return function != nullptr;
  }

  HMODULE module_;
};

// Gives the directory without its last slash, which the caller adds: C:\limesifter.exe yields
// "C:". If the path cannot be read, n is 0 and the result is ".".
std::string ExecutableDirectory() {
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string text(path, n);
  auto slash = text.find_last_of("\\/");
  return slash == std::string::npos ? "." : text.substr(0, slash);
}

}  // namespace

std::unique_ptr<PluginModule> LoadPluginModule(const char*, std::string* error) {
  const char* configured = std::getenv("LIMESIFTER_PLUGIN");
  // A variable that is set but empty counts as not set.
  std::string path = configured != nullptr && *configured != '\0'
                         ? configured
                         : ExecutableDirectory() + "\\LimeSifter.dll";
  HMODULE module = LoadLibraryA(path.c_str());
  if (module == nullptr) {
    *error = "cannot load " + path + ": error " + std::to_string(GetLastError());
    return nullptr;
  }
  // Takes over the handle before resolving, so that a missing export unloads the DLL on the early
  // return.
  auto loaded = std::make_unique<Win32PluginModule>(module);
  if (!loaded->Resolve(error)) return nullptr;
  return loaded;
}

}  // namespace limesifter::host
