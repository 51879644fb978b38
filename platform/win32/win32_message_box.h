// Message boxes and the command icon on Windows: MessageBoxA owned by the
// active window's last active pop-up, and icon 3000 of the module's
// resources.
#pragma once

#include "plugin/user_interface.h"

namespace limesifter::win32 {

class Win32MessageBox final : public UserInterface {
 public:
  void ShowMessageBox(const std::string& caption,
                      const std::string& text) override;
  // From the module that PluginApp was started with.
  void* LoadCommandIcon(bool standard_size) override;
};

}  // namespace limesifter::win32
