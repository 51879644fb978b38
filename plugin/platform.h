// The table of platform operations the core reaches the system through.
// Exported functions use CurrentPlatform(), which the platform layer that the
// build compiles provides; tests build a Platform of fakes.
#pragma once

#include <string>

namespace limesifter {

class DocumentLibrary;
class Registry;
class UserInterface;
class FileSystem;
class DialogBackend;

struct Platform {
  DocumentLibrary& documents;
  Registry& registry;
  UserInterface& ui;
  FileSystem& files;
  DialogBackend& dialogs;
};

Platform& CurrentPlatform();

// Shows one message box with the application name as its caption.
void ShowMessage(Platform& platform, const std::string& text);

}  // namespace limesifter
