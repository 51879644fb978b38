// Message boxes of the native build: one line "caption: text" on standard
// error, in UTF-8; returns at once. Icons are the module's decoded copy.
#pragma once

#include "plugin/user_interface.h"

namespace limesifter::posix {

class TerminalMessageBox final : public UserInterface {
 public:
  void ShowMessageBox(const std::string& caption,
                      const std::string& text) override;
  void* LoadCommandIcon(bool standard_size) override;
};

}  // namespace limesifter::posix
