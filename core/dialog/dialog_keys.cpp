#include "core/dialog/dialog_keys.h"

namespace limesifter {

OptionsDialogState OpenOptionsDialog(bool checked) {
  OptionsDialogState state;
  state.focus = OptionsFocus::kOk;
  state.checked = checked;
  return state;
}

OptionsDialogState ApplyInput(OptionsDialogState state, DialogInput input) {
  if (state.Closed()) return state;
  switch (input) {
    case DialogInput::kTab:
    case DialogInput::kShiftTab:
      // Two tab stops: either direction reaches the other one.
      state.focus = state.focus == OptionsFocus::kOk ? OptionsFocus::kOmitMarkers
                                                     : OptionsFocus::kOk;
      break;
    case DialogInput::kSpace:
      if (state.focus == OptionsFocus::kOmitMarkers) {
        state.checked = !state.checked;
      } else {
        state.result = kDialogOk;
      }
      break;
    case DialogInput::kEnter:
    case DialogInput::kClickOk:
      state.result = kDialogOk;
      break;
    case DialogInput::kEscape:
    case DialogInput::kClose:
      state.result = kDialogCancel;
      break;
    case DialogInput::kClickBox:
      // A click gives the box the focus, as it does a check box on Windows.
      state.focus = OptionsFocus::kOmitMarkers;
      state.checked = !state.checked;
      break;
  }
  return state;
}

}  // namespace limesifter
