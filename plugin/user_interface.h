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
};

}  // namespace limesifter
