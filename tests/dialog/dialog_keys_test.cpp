// The options dialog's state machine, one input at a time, and whole key
// sequences through OptionsDialog with a backend that plays them.
#include <gtest/gtest.h>

#include <vector>

#include "core/dialog/dialog_keys.h"
#include "profile/options_dialog.h"
#include "tests/fakes/scripted_dialogs.h"

namespace limesifter::testing {
namespace {

using F = OptionsFocus;
using I = DialogInput;

// One transition. The dialog's whole state is focus, box and result, so a row needs no history
// before it.
struct StepCase {
  OptionsDialogState before;
  DialogInput input;
  OptionsDialogState after;
};

// Result 0 stands for a dialog that is still open; Closed takes the code that ended it.
OptionsDialogState Open(F focus, bool checked) { return {focus, checked, 0}; }
OptionsDialogState Closed(F focus, bool checked, std::int32_t result) {
  return {focus, checked, result};
}

TEST(DialogKeysTest, OpensWithFocusOnOkAndTheBoxAsGiven) {
  EXPECT_EQ(OpenOptionsDialog(true), Open(F::kOk, true));
  EXPECT_EQ(OpenOptionsDialog(false), Open(F::kOk, false));
}

// Rows also pin what an input must leave alone. Tab from OK with the box clear moves the focus,
// while checked stays false and the result stays 0. Once the result is set, the state must come
// back unchanged.
TEST(DialogKeysTest, EachInputFromEachState) {
  const StepCase cases[] = {
      // Tab and Shift-Tab move between the two tab stops only.
      {Open(F::kOk, false), I::kTab, Open(F::kOmitMarkers, false)},
      {Open(F::kOmitMarkers, true), I::kTab, Open(F::kOk, true)},
      {Open(F::kOk, true), I::kShiftTab, Open(F::kOmitMarkers, true)},
      {Open(F::kOmitMarkers, false), I::kShiftTab, Open(F::kOk, false)},
      // Space flips the box that has the focus, and presses OK when it has.
      {Open(F::kOmitMarkers, false), I::kSpace, Open(F::kOmitMarkers, true)},
      {Open(F::kOmitMarkers, true), I::kSpace, Open(F::kOmitMarkers, false)},
      {Open(F::kOk, false), I::kSpace, Closed(F::kOk, false, kDialogOk)},
      // Enter is OK wherever the focus is.
      {Open(F::kOk, true), I::kEnter, Closed(F::kOk, true, kDialogOk)},
      {Open(F::kOmitMarkers, false), I::kEnter,
       Closed(F::kOmitMarkers, false, kDialogOk)},
      // Esc and the close box cancel, the box as it is.
      {Open(F::kOmitMarkers, true), I::kEscape,
       Closed(F::kOmitMarkers, true, kDialogCancel)},
      {Open(F::kOk, false), I::kClose, Closed(F::kOk, false, kDialogCancel)},
      // A click on the box flips it and gives it the focus.
      {Open(F::kOk, false), I::kClickBox, Open(F::kOmitMarkers, true)},
      {Open(F::kOmitMarkers, true), I::kClickBox, Open(F::kOmitMarkers, false)},
      {Open(F::kOmitMarkers, true), I::kClickOk,
       Closed(F::kOmitMarkers, true, kDialogOk)},
      // A closed dialog takes nothing more.
      {Closed(F::kOk, false, kDialogCancel), I::kEnter,
       Closed(F::kOk, false, kDialogCancel)},
      {Closed(F::kOmitMarkers, true, kDialogOk), I::kSpace,
       Closed(F::kOmitMarkers, true, kDialogOk)},
      {Closed(F::kOk, true, kDialogOk), I::kTab, Closed(F::kOk, true, kDialogOk)},
      {Closed(F::kOk, true, kDialogCancel), I::kClickBox,
       Closed(F::kOk, true, kDialogCancel)},
  };
  for (const StepCase& c : cases) {
    OptionsDialogState after = ApplyInput(c.before, c.input);
    // The fields are compared one by one so that a failure tells which of them differs. The input
    // is printed as its number, since rows have no names.
    EXPECT_EQ(after.focus, c.after.focus) << "input " << static_cast<int>(c.input);
    EXPECT_EQ(after.checked, c.after.checked) << "input " << static_cast<int>(c.input);
    EXPECT_EQ(after.result, c.after.result) << "input " << static_cast<int>(c.input);
  }
}

struct SequenceCase {
  const char* name;
  // Any value other than 0 opens with the box checked.
  std::int32_t member;  // before DoModal
  std::vector<DialogInput> inputs;
  std::int32_t answer;
  // After OK this is the box as 0 or 1, so a member of 7 confirmed at once becomes 1. After Cancel
  // it is the value from before, whatever was toggled.
  std::int32_t member_after;
};

// In "each Space flips" Tab reaches the box, three Spaces turn it on, off and on, and Enter stores
// 1. In "Tab twice is back on OK" the focus has returned to OK, so Space confirms with the box
// still clear and the member stays 0.
TEST(DialogKeysTest, KeySequencesThroughTheDialog) {
  const SequenceCase cases[] = {
      {"Esc keeps a set member", 1, {I::kEscape}, kDialogCancel, 1},
      {"Space on OK confirms as shown", 1, {I::kSpace}, kDialogOk, 1},
      {"Enter at once confirms as shown", 1, {I::kEnter}, kDialogOk, 1},
      {"toggle on and Enter", 0, {I::kTab, I::kSpace, I::kEnter}, kDialogOk, 1},
      {"toggle off and Enter", 1, {I::kTab, I::kSpace, I::kEnter}, kDialogOk, 0},
      {"toggle and Esc keeps the old value", 0, {I::kTab, I::kSpace, I::kEscape},
       kDialogCancel, 0},
      {"toggle and close box keeps the old value", 1,
       {I::kTab, I::kSpace, I::kClose}, kDialogCancel, 1},
      {"Shift-Tab reaches the box", 0, {I::kShiftTab, I::kSpace, I::kEnter},
       kDialogOk, 1},
      {"Tab twice is back on OK", 0, {I::kTab, I::kTab, I::kSpace}, kDialogOk, 0},
      {"each Space flips", 0, {I::kTab, I::kSpace, I::kSpace, I::kSpace, I::kEnter},
       kDialogOk, 1},
      {"click the box and click OK", 0, {I::kClickBox, I::kClickOk}, kDialogOk, 1},
      {"two clicks and Enter", 1, {I::kClickBox, I::kClickBox, I::kEnter},
       kDialogOk, 1},
      {"inputs after Esc change nothing", 0,
       {I::kEscape, I::kTab, I::kSpace, I::kEnter}, kDialogCancel, 0},
      {"any non-zero member shows checked", 7, {I::kEnter}, kDialogOk, 1},
  };
  for (const SequenceCase& c : cases) {
    // Backend and dialog are new for each row, so neither inputs nor state carry over. The backend
    // is declared first and therefore outlives the dialog that uses it.
    ScriptedDialogs backend(c.inputs);
    OptionsDialog dialog(backend);
    // Has to be set before DoModal, which opens the box from it and puts the answer back into the
    // same member.
    dialog.m_bOmitMarkers = c.member;
    EXPECT_EQ(dialog.DoModal(), c.answer) << c.name;
    EXPECT_EQ(dialog.m_bOmitMarkers, c.member_after) << c.name;
    // Catches a row whose inputs run out while the dialog is still open; its answer would then say
    // nothing about the keys. Inputs left over after closing are allowed, as in the row that goes
    // on after Esc.
    EXPECT_TRUE(backend.closed()) << c.name << ": the inputs did not close it";
  }
}

}  // namespace
}  // namespace limesifter::testing
