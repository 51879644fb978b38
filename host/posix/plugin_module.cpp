/*
 * Finds the plug-in's shared object, opens it with dlopen and binds its exports by name.
 * LoadPluginModule picks the path, hands the open handle to a PosixPluginModule and returns it
 * only when Resolve has found every export, so callers need not test single pointers for null.
 */
#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "standin/standin_cancellation.h"
#include "host/plugin_module.h"

namespace limesifter::host {
namespace {

class PosixPluginModule final : public PluginModule {
 public:
  explicit PosixPluginModule(void* handle) : handle_(handle) {}
  // Closing the handle can unmap the code, so no pointer from Exports() or LibraryCancellation()
  // may be used after this.
  ~PosixPluginModule() override { dlclose(handle_); }

  // Looked up through the module's handle, which searches the libraries it
  // was linked with as well: the document library is one of them.
  CancelFunction LibraryCancellation() const override {
    // A library without this function makes dlsym answer null, which is the documented "no
    // cancellation" result and not an error.
    return reinterpret_cast<CancelFunction>(
        dlsym(handle_, standin::kCancelFunctionName));
  }

  // The chain stops at the first missing export, so error names that one and later pointers stay
  // null.
  bool Resolve(std::string* error) {
    return Bind(exports_.ExecuteCommand, "PLG_ExecuteCommand", error) &&
           Bind(exports_.EnumerateCommands, "PLG_EnumerateCommands", error) &&
           Bind(exports_.Executable, "PLG_Executable", error) &&
           Bind(exports_.GetCommandIcon, "PLG_GetCommandIcon", error) &&
           Bind(exports_.Initialize, "PLG_Initialize", error) &&
           Bind(exports_.Finalize, "PLG_Finalize", error) &&
           Bind(exports_.CanFinalize, "PLG_CanFinalize", error) &&
           Bind(exports_.CanSetProfile, "PLG_CanSetProfile", error) &&
           Bind(exports_.IsCloningCommand, "PLG_IsCloningCommand", error) &&
           Bind(exports_.RequireFiles, "PLG_RequireFiles", error) &&
           Bind(exports_.IsParallel, "PLG_IsParallel", error) &&
           Bind(exports_.SetProfile, "PLG_SetProfile", error) &&
           Bind(exports_.GetNewClone, "PLG_GetNewClone", error) &&
           Bind(exports_.ReleaseClone, "PLG_ReleaseClone", error);
  }

 private:
  // F is deduced from the field, so each pointer gets the type declared for its export; dlsym
  // itself checks only the name.
  template <typename F>
  bool Bind(F& function, const char* name, std::string* error) {
    function = reinterpret_cast<F>(dlsym(handle_, name));
    if (function == nullptr) *error = std::string("the plug-in lacks ") + name;
    return function != nullptr;
  }

  void* handle_;
};

std::string ExecutableDirectory(const char* argv0) {
  std::vector<char> buffer(4096);
  // readlink adds no terminator, so the string is built from the count n; argv0 serves when the
  // link cannot be read.
  ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  std::string path = n > 0 ? std::string(buffer.data(), n) : std::string(argv0);
  auto slash = path.rfind('/');
  // "/opt/app/limesifter" gives "/opt/app", and a bare name gives ".". A program directly under
  // the root gives an empty string, which still works once "/LimeSifter.so" is appended.
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

}  // namespace

std::unique_ptr<PluginModule> LoadPluginModule(const char* argv0,
                                               std::string* error) {
  const char* configured = std::getenv("LIMESIFTER_PLUGIN");
  // A variable set to nothing counts as unset.
  std::string path = configured != nullptr && *configured != '\0'
                         ? configured
                         : ExecutableDirectory(argv0) + "/LimeSifter.so";
  // RTLD_NOW makes unresolved functions fail here, where they can be reported, and not in the
  // middle of a run.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    // dlerror clears its message when called, so the answer is kept and tested instead of calling
    // twice.
    const char* why = dlerror();
    *error = "cannot load " + path + ": " + (why ? why : "unknown error");
    return nullptr;
  }
  // The module owns the handle from here on, so a failed Resolve closes it on return.
  auto module = std::make_unique<PosixPluginModule>(handle);
  if (!module->Resolve(error)) return nullptr;
  return module;
}

}  // namespace limesifter::host
