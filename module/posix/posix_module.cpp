// The native module's start-up and its platform table: the one place that
// picks the implementation of every port.
#include <dlfcn.h>

#include <memory>
#include <optional>
#include <string>

#include "core/ports/platform.h"
#include "core/text/cp932.h"
#include "docuworks/api_document_library.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/posix_module_resources.h"
#include "platform/posix/sqlite_registry.h"
#include "platform/posix/terminal_dialog.h"
#include "platform/posix/terminal_message_box.h"
#include "plugin/plugin_app.h"

namespace limesifter {
namespace {

// Made by module start-up, gone at unload after the table that refers to it.
std::optional<PluginApp>& App() {
  static std::optional<PluginApp> app;
  return app;
}

// Module start-up: the application name comes from the module's own file.
__attribute__((constructor)) void StartModule() {
  void* base = nullptr;
  std::string path;
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&StartModule), &info) != 0 &&
      info.dli_fname != nullptr) {
    base = info.dli_fbase;
    path = posix::Utf8ToCp932(info.dli_fname).value_or(info.dli_fname);
  }
  App().emplace(std::make_unique<posix::PosixModuleResources>(base, path));
}

}  // namespace

Platform& CurrentPlatform() {
  static ApiDocumentLibrary documents;
  static posix::SqliteRegistry registry(
      posix::SqliteRegistry::DefaultPath(),
      posix::SqliteRegistry::DefaultBusyTimeoutMs());
  static posix::TerminalMessageBox ui;
  static posix::PosixFileSystem files;
  static posix::TerminalDialogs dialogs(App()->Resources());
  static Platform platform{documents, registry, ui,
                           files,     dialogs,  App()->Resources()};
  return platform;
}

}  // namespace limesifter
