// The Windows module's start-up and its platform table: the one place that
// picks the implementation of every port.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/ports/platform.h"
#include "docuworks/api_document_library.h"
#include "platform/win32/win32_dialog.h"
#include "platform/win32/win32_file_system.h"
#include "platform/win32/win32_message_box.h"
#include "platform/win32/win32_module_resources.h"
#include "platform/win32/win32_registry.h"
#include "platform/win32/windows_api.h"
#include "plugin/plugin_app.h"

namespace limesifter {
namespace {

std::string ModulePath(HINSTANCE instance) {
  std::vector<char> buffer(MAX_PATH);
  for (;;) {
    DWORD length = ::GetModuleFileNameA(instance, buffer.data(),
                                        static_cast<DWORD>(buffer.size()));
    if (length == 0) return std::string();
    if (length < buffer.size()) return std::string(buffer.data(), length);
    buffer.resize(buffer.size() * 2);  // truncated: try a larger buffer
  }
}

// Made by module start-up, gone at unload after the table that refers to it.
// (Like every function-local static of the module, made at load under the
// loader lock: the Windows build has no thread-safe statics.)
std::optional<PluginApp>& App() {
  static std::optional<PluginApp> app;
  return app;
}

}  // namespace

Platform& CurrentPlatform() {
  static ApiDocumentLibrary documents;
  static win32::Win32Registry registry;
  static win32::Win32MessageBox ui;
  static win32::Win32FileSystem files;
  static win32::Win32Dialogs dialogs(App()->Resources());
  static Platform platform{documents, registry, ui,
                           files,     dialogs,  App()->Resources()};
  return platform;
}

}  // namespace limesifter

// Module start-up: the instance handle and the application name, from the
// module's own file name. Thread notifications stay on: the C++ runtime's
// layer gives back a thread's exception state as the thread ends.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    try {
      limesifter::App().emplace(
          std::make_unique<limesifter::win32::Win32ModuleResources>(
              instance, limesifter::ModulePath(instance)));
      limesifter::CurrentPlatform();
    } catch (...) {
      return FALSE;  // out of memory at load: the module does not load
    }
  }
  return TRUE;
}
