// Message boxes of the native build: one line "caption: text" on standard
// error, in UTF-8; returns at once.
#pragma once

#include "core/ports/message_box.h"

namespace limesifter::posix {

class TerminalMessageBox final : public MessageBoxes {
 public:
  void ShowMessageBox(const std::string& caption,
                      const std::string& text) override;
};

}  // namespace limesifter::posix
