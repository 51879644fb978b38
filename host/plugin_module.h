// The plug-in as the host sees it: a loaded module and its exports, resolved
// by name the way the document system resolves them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "plugin/exports.h"

namespace limesifter::host {

struct PluginExports {
  decltype(&PLG_ExecuteCommand) ExecuteCommand = nullptr;
  decltype(&PLG_EnumerateCommands) EnumerateCommands = nullptr;
  decltype(&PLG_Executable) Executable = nullptr;
  decltype(&PLG_GetCommandIcon) GetCommandIcon = nullptr;
  decltype(&PLG_Initialize) Initialize = nullptr;
  decltype(&PLG_Finalize) Finalize = nullptr;
  decltype(&PLG_CanFinalize) CanFinalize = nullptr;
  decltype(&PLG_CanSetProfile) CanSetProfile = nullptr;
  decltype(&PLG_IsCloningCommand) IsCloningCommand = nullptr;
  decltype(&PLG_RequireFiles) RequireFiles = nullptr;
  decltype(&PLG_IsParallel) IsParallel = nullptr;
  decltype(&PLG_SetProfile) SetProfile = nullptr;
  decltype(&PLG_GetNewClone) GetNewClone = nullptr;
  decltype(&PLG_ReleaseClone) ReleaseClone = nullptr;
};

class PluginModule {
 public:
  virtual ~PluginModule() = default;
  const PluginExports& Exports() const { return exports_; }

  // The document library's cancellation, where the library the module uses
  // offers one (the native stand-in does): safe to call from a signal
  // handler. Null otherwise.
  using CancelFunction = void (*)();
  virtual CancelFunction LibraryCancellation() const { return nullptr; }

 protected:
  PluginExports exports_;
};

// Loads the module from LIMESIFTER_PLUGIN, else beside the executable.
// On failure answers null and says why in `error`.
std::unique_ptr<PluginModule> LoadPluginModule(const char* argv0,
                                               std::string* error);

}  // namespace limesifter::host
