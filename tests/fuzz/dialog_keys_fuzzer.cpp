// The options dialog's state machine over any sequence of inputs: a closed
// dialog stays as it closed; while open, only Space on the box and a click on
// it flip the box, only the tab keys and that click move the focus, and
// exactly Enter, a click on OK and Space on OK close it with OK, Esc and the
// close box with Cancel.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/dialog/dialog_keys.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using limesifter::ApplyInput;
using limesifter::DialogInput;
using limesifter::kDialogCancel;
using limesifter::kDialogOk;
using limesifter::OpenOptionsDialog;
using limesifter::OptionsDialogState;
using limesifter::OptionsFocus;

constexpr DialogInput kInputs[] = {
    DialogInput::kTab,     DialogInput::kShiftTab, DialogInput::kSpace,
    DialogInput::kEnter,   DialogInput::kEscape,   DialogInput::kClose,
    DialogInput::kClickOk, DialogInput::kClickBox,
};
constexpr std::size_t kInputCount = sizeof kInputs / sizeof kInputs[0];

std::string Shown(const OptionsDialogState& state) {
  return std::string("focus=") +
         (state.focus == OptionsFocus::kOk ? "ok" : "box") +
         " checked=" + (state.checked ? "1" : "0") +
         " result=" + std::to_string(state.result);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size == 0) return 0;
  const bool checked_at_open = (data[0] & 1) != 0;
  OptionsDialogState state = OpenOptionsDialog(checked_at_open);
  FUZZ_CHECK(state.focus == OptionsFocus::kOk &&
                 state.checked == checked_at_open && !state.Closed(),
             "opened as " + Shown(state));

  std::string trace = Shown(state);
  for (std::size_t i = 1; i < size; ++i) {
    const DialogInput input = kInputs[data[i] % kInputCount];
    const OptionsDialogState before = state;
    state = ApplyInput(before, input);
    trace +=
        " -[" + std::to_string(data[i] % kInputCount) + "]-> " + Shown(state);

    if (before.Closed()) {
      FUZZ_CHECK(state == before, trace);
      continue;
    }
    const bool on_box = before.focus == OptionsFocus::kOmitMarkers;
    const bool flips = input == DialogInput::kClickBox ||
                       (input == DialogInput::kSpace && on_box);
    FUZZ_CHECK(state.checked == (before.checked != flips), trace);

    OptionsFocus focus = before.focus;
    if (input == DialogInput::kTab || input == DialogInput::kShiftTab) {
      focus = on_box ? OptionsFocus::kOk : OptionsFocus::kOmitMarkers;
    } else if (input == DialogInput::kClickBox) {
      focus = OptionsFocus::kOmitMarkers;
    }
    FUZZ_CHECK(state.focus == focus, trace);

    std::int32_t result = 0;
    if (input == DialogInput::kEnter || input == DialogInput::kClickOk ||
        (input == DialogInput::kSpace && !on_box)) {
      result = kDialogOk;
    } else if (input == DialogInput::kEscape || input == DialogInput::kClose) {
      result = kDialogCancel;
    }
    FUZZ_CHECK(state.result == result, trace);
  }
  return 0;
}
