// OptionsDialog's exchange with the platform: what goes into the box, and
// what of the outcome reaches m_bOmitMarkers.
#include <gtest/gtest.h>

#include "profile/options_dialog.h"
#include "tests/fakes/scripted_dialogs.h"

namespace limesifter::testing {
namespace {

// The scripted outcome is a cancel, so neither run writes to the member and each shown state comes
// from the value it held just before: 0 shows an empty box, 1 a checked one.
TEST(DialogExchangeTest, StartsUnsetAndShowsTheMember) {
  ScriptedDialogs backend(DialogOutcome{kDialogCancel, false});
  OptionsDialog dialog(backend);
  EXPECT_EQ(dialog.m_bOmitMarkers, 0);
  dialog.DoModal();
  EXPECT_FALSE(backend.shown_checked());
  dialog.m_bOmitMarkers = 1;
  dialog.DoModal();
  EXPECT_TRUE(backend.shown_checked());
  EXPECT_EQ(backend.runs(), 2);
}

TEST(DialogExchangeTest, ParentGoesToThePlatform) {
  int window = 0;
  ScriptedDialogs with_parent(DialogOutcome{kDialogCancel, false});
  // The dialog is a temporary, gone at the end of this statement, so the parent is read back from
  // the backend that recorded it.
  OptionsDialog(with_parent, &window).DoModal();
  EXPECT_EQ(with_parent.parent(), &window);

  ScriptedDialogs without(DialogOutcome{kDialogCancel, false});
  OptionsDialog(without).DoModal();
  EXPECT_EQ(without.parent(), nullptr);
}

struct OutcomeCase {
  const char* name;
  std::int32_t member;
  DialogOutcome outcome;
  std::int32_t answer;
  std::int32_t member_after;
};

// Each row starts from a member value and an outcome, and only kDialogOk may change the member.
// The row "cancel with the box changed" starts at 0, gets {kDialogCancel, true} and must stay 0.
// The stray answers 0 and 7 must come back as kDialogFailed with the member untouched.
TEST(DialogExchangeTest, OnlyOkStoresTheBox) {
  const OutcomeCase cases[] = {
      {"OK checked", 0, {kDialogOk, true}, kDialogOk, 1},
      {"OK unchecked", 1, {kDialogOk, false}, kDialogOk, 0},
      {"OK as shown", 1, {kDialogOk, true}, kDialogOk, 1},
      {"cancel with the box changed", 0, {kDialogCancel, true}, kDialogCancel, 0},
      {"cancel with the box cleared", 1, {kDialogCancel, false}, kDialogCancel, 1},
      {"no dialog", 1, {kDialogFailed, false}, kDialogFailed, 1},
      {"no dialog, box set", 0, {kDialogFailed, true}, kDialogFailed, 0},
      {"an answer no dialog gives", 0, {0, true}, kDialogFailed, 0},
      {"another stray answer", 1, {7, false}, kDialogFailed, 1},
  };
  for (const OutcomeCase& c : cases) {
    ScriptedDialogs backend(c.outcome);
    OptionsDialog dialog(backend);
    dialog.m_bOmitMarkers = c.member;
    EXPECT_EQ(dialog.DoModal(), c.answer) << c.name;
    EXPECT_EQ(dialog.m_bOmitMarkers, c.member_after) << c.name;
  }
}

}  // namespace
}  // namespace limesifter::testing
