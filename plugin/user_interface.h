// The one modal message box that every message of the plug-in goes through.
#pragma once

#include <string>

namespace limesifter {

class UserInterface {
 public:
  virtual ~UserInterface() = default;
  // One OK button and the exclamation icon; returns when the user closed it.
  virtual void ShowMessageBox(const std::string& caption,
                              const std::string& text) = 0;
  // Icon 3000 of the module's resources: the standard size (32 x 32) or
  // 16 x 16. Null when it cannot be loaded. The caller does not free it.
  virtual void* LoadCommandIcon(bool standard_size) = 0;
};

}  // namespace limesifter
