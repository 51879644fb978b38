// The message boxes that this thread shows while a MessageBoxLog lives, each
// read as "caption: text" and answered with OK by the host's hook
// (host/win32/message_box_hook.h): no thread watches beside the test's.
#pragma once

#include <string>
#include <vector>

#include "host/win32/message_box_hook.h"

namespace limesifter::testing {

class MessageBoxLog {
 public:
  // `own_dialogs`: the instance whose dialogs are not boxes (the module
  // holding the options dialog's template), if any.
  explicit MessageBoxLog(HINSTANCE own_dialogs = nullptr)
      : hook_(own_dialogs, [this](HWND box) {
          lines_.push_back(host::MessageBoxHook::Caption(box) + ": " +
                           host::MessageBoxHook::Text(box));
        }) {}

  bool Hooked() const { return hook_.Hooked(); }
  const std::vector<std::string>& Lines() const { return lines_; }

 private:
  std::vector<std::string> lines_;
  host::MessageBoxHook hook_;  // last: it goes first
};

}  // namespace limesifter::testing
