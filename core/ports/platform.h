// The table of platform operations the core reaches the system through.
// Exported functions use CurrentPlatform(), which module start-up provides;
// tests build a Platform of fakes.
#pragma once

#include <string>

namespace limesifter {

class DocumentLibrary;
class Registry;
class MessageBoxes;
class FileSystem;
class DialogBackend;
class ModuleResources;

struct Platform {
  DocumentLibrary& documents;
  Registry& registry;
  MessageBoxes& ui;
  FileSystem& files;
  DialogBackend& dialogs;
  ModuleResources& module;
};

Platform& CurrentPlatform();

// Shows one message box with the module's application name as its caption.
void ShowMessage(Platform& platform, const std::string& text);

}  // namespace limesifter
