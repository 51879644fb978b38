// The native build's platform table and module start-up.
#include <dlfcn.h>

#include "docuworks/api_document_library.h"
#include "platform/posix/cp932.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/sqlite_registry.h"
#include "platform/posix/terminal_dialog.h"
#include "platform/posix/terminal_message_box.h"
#include "plugin/platform.h"
#include "plugin/plugin_app.h"

namespace limesifter {
namespace {

// Module start-up: the application name comes from the module's own file.
__attribute__((constructor)) void StartModule() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&StartModule), &info) != 0 &&
      info.dli_fname != nullptr) {
    std::string path = posix::Utf8ToCp932(info.dli_fname).value_or(info.dli_fname);
    PluginApp::Instance().Start(info.dli_fbase, path);
  }
}

}  // namespace

Platform& CurrentPlatform() {
  static ApiDocumentLibrary documents;
  static posix::SqliteRegistry registry(posix::SqliteRegistry::DefaultPath());
  static posix::TerminalMessageBox ui;
  static posix::PosixFileSystem files;
  static posix::TerminalDialogs dialogs;
  static Platform platform{documents, registry, ui, files, dialogs};
  return platform;
}

}  // namespace limesifter
