// The one modal message box that every message of the plug-in goes through.
#pragma once

#include <string>

namespace limesifter {

class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;
  // One OK button and the exclamation icon; returns when the user closed it.
  virtual void ShowMessageBox(const std::string& caption,
                              const std::string& text) = 0;
};

}  // namespace limesifter
