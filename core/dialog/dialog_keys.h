// What the options dialog does with each thing the user does to it, as a
// pure state machine: the terminal dialog feeds it the keys and clicks it
// reads, and tests feed it sequences. The Windows build lets the system's
// dialog manager do the same.
#pragma once

#include <cstdint>

#include "core/ports/options_dialog_backend.h"

namespace limesifter {

// The tab stops, in tab order: the default button first.
enum class OptionsFocus { kOk, kOmitMarkers };

enum class DialogInput {
  kTab,         // next tab stop
  kShiftTab,    // previous tab stop
  kSpace,       // presses the control that has the focus
  kEnter,       // the default button, wherever the focus is
  kEscape,      // cancel
  kClose,       // the close box or the system menu's Close: cancel
  kClickOk,     // a click on the OK button
  kClickBox,    // a click on the check box (or its label)
};

struct OptionsDialogState {
  OptionsFocus focus = OptionsFocus::kOk;
  bool checked = false;
  // 0 while the dialog is open, then kDialogOk or kDialogCancel.
  std::int32_t result = 0;

  bool Closed() const { return result != 0; }
  friend bool operator==(const OptionsDialogState& a,
                         const OptionsDialogState& b) {
    return a.focus == b.focus && a.checked == b.checked && a.result == b.result;
  }
};

// The dialog as it opens: focus on OK, the box showing `checked`.
OptionsDialogState OpenOptionsDialog(bool checked);

// One input. A closed dialog takes no more input.
OptionsDialogState ApplyInput(OptionsDialogState state, DialogInput input);

}  // namespace limesifter
