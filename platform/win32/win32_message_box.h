// Message boxes on Windows: MessageBoxA owned by the active window's last
// active pop-up.
#pragma once

#include "core/ports/message_box.h"

namespace limesifter::win32 {

class Win32MessageBox final : public MessageBoxes {
 public:
  void ShowMessageBox(const std::string& caption,
                      const std::string& text) override;
};

}  // namespace limesifter::win32
