/*
 * Runs GetNewClone, ReleaseClone and SetProfile against an in-memory registry and scripted
 * dialogs, both taken from the CoreTest fixture. A test puts "style" values under profile keys,
 * queues failures where it needs them, makes the call and then reads the store back. Seeding comes
 * before the queued failure, so that the failure meets the code under test. The tables cover slot
 * choice, the stored bit and the difference between a profile that is absent and one that could
 * not be read.
 */
#include "profile/profile_editing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>

#include "core/command_identity.h"
#include "profile/my_data.h"
#include "tests/core/core_fixture.h"

namespace limesifter::testing {
namespace {

// Lays the number out low byte first, as a registry DWORD is stored: 0x80 becomes 80 00 00 00.
// Stored reads the same four bytes back with memcpy.
std::vector<std::uint8_t> Dword(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
          static_cast<std::uint8_t>(v >> 16),
          static_cast<std::uint8_t>(v >> 24)};
}

class ProfileEditingTest : public CoreTest {
 protected:
  void Seed(const std::string& name, std::uint32_t style) {
    registry.PutValue(ProfileKeyPath(name), "style", REG_TYPE_DWORD,
                      Dword(style));
  }
  // Gives nullopt for a missing value and also for one of the wrong type or size, so a comparison
  // with a number fails in those cases too.
  std::optional<std::uint32_t> Stored(const std::string& name) {
    auto value = registry.GetValue(ProfileKeyPath(name), "style");
    // The size check must come before the memcpy below, which takes four bytes unconditionally.
    if (!value || value->data.size() != 4 || value->type != REG_TYPE_DWORD) {
      return std::nullopt;
    }
    std::uint32_t v;
    std::memcpy(&v, value->data.data(), 4);
    return v;
  }
  // Counts value writes logged since the last ClearLog, so clear the log after seeding and before
  // the call to be measured.
  int Writes() const {
    int n = 0;
    for (const std::string& line : registry.Log()) {
      // rfind with position 0 can match only at the start of the line. The comparison adds 1 for a
      // match and 0 otherwise.
      n += line.rfind("RegSetValueExA", 0) == 0;
    }
    return n;
  }
};

struct CloneCase {
  const char* name;
  std::vector<std::pair<int, std::uint32_t>> taken;  // slot, style
  // Slots whose key exists but holds no "style" value; the scan is expected to treat them as free.
  std::vector<int> keys_without_style;
  int expected_slot;  // -1: none
  // The style of the last slot read before the free one, or 0 if no slot was read. It is not
  // looked at when expected_slot is -1.
  std::uint32_t expected_style;
};

// ProfileEditingTest already brings in ::testing::Test, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class GetNewCloneTest : public ProfileEditingTest,
                        public ::testing::WithParamInterface<CloneCase> {};

// In GapInTheMiddle slots 0, 1 and 3 hold 1, 0x80 and 1. Slot 2 is the first free one and gets
// 0x80 from slot 1; the value in slot 3, behind the gap, has no influence.
TEST_P(GetNewCloneTest, TakesTheLowestFreeSlotWithTheLastStyleRead) {
  const CloneCase& c = GetParam();
  for (auto [slot, style] : c.taken) Seed(CloneName(slot), style);
  for (int slot : c.keys_without_style) {
    registry.PutKey(ProfileKeyPath(CloneName(slot)));
  }
  char buffer[32];
  // A known filling makes any stray byte visible, both when no clone is made and behind the end of
  // a name that is.
  std::memset(buffer, 'x', sizeof buffer);
  registry.ClearLog();

  bool made = GetNewClone(registry, buffer);

  if (c.expected_slot < 0) {
    EXPECT_FALSE(made);
    EXPECT_EQ(Writes(), 0);
    for (char b : buffer) ASSERT_EQ(b, 'x') << "buffer untouched";
    return;
  }
  ASSERT_TRUE(made);
  const std::string name = CloneName(c.expected_slot);
  EXPECT_STREQ(buffer, name.c_str());
  // A name such as "LimeSifter02" has 12 characters, so its zero is at index 12 and index 13 must
  // still hold the filling.
  EXPECT_EQ(buffer[name.size() + 1], 'x') << "nothing behind the zero";
  EXPECT_EQ(Stored(name), c.expected_style);
  // One write means that the taken slots were read but not stored again.
  EXPECT_EQ(Writes(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Slots, GetNewCloneTest,
    ::testing::Values(
        CloneCase{"FirstClone", {}, {}, 0, 0},
        CloneCase{"InheritsTheLastSlotRead", {{0, 0}, {1, 1}}, {}, 2, 1},
        CloneCase{"ReleasedSlotZeroComesFirst", {{1, 1}, {2, 1}, {3, 1}}, {},
                  0, 0},
        CloneCase{"GapInTheMiddle", {{0, 1}, {1, 0x80}, {3, 1}}, {}, 2, 0x80},
        CloneCase{"KeyWithoutStyleIsFree", {{0, 1}}, {1}, 1, 1},
        CloneCase{"AllTenTaken",
                  {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0},
                   {5, 0}, {6, 0}, {7, 0}, {8, 0}, {9, 0}},
                  {}, -1, 0}),
    [](const auto& info) { return info.param.name; });

// The queued failure is used up by the creation of slot 0. The scan then succeeds with slot 1, and
// the buffer must name that slot, not the one tried first.
TEST_F(ProfileEditingTest, AFailedWriteMovesTheScanOn) {
  registry.FailNext(RegOp::kCreateKey, kRegAccessDenied);
  char buffer[16] = {};
  ASSERT_TRUE(GetNewClone(registry, buffer));
  EXPECT_STREQ(buffer, "LimeSifter01");
  EXPECT_FALSE(registry.KeyExists(ProfileKeyPath("LimeSifter00")));
}

TEST_F(ProfileEditingTest, EveryWriteFailingMakesNoClone) {
  // One failure for each slot: with one fewer, the last attempt would succeed and a clone would be
  // made.
  for (int i = 0; i < kCloneSlots; ++i) {
    registry.FailNext(RegOp::kSetValue, kRegAccessDenied);
  }
  char buffer[16];
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_FALSE(GetNewClone(registry, buffer));
  EXPECT_EQ(buffer[0], 'x');
}

// Without the lock the call must give up before it creates a key or touches the buffer.
TEST_F(ProfileEditingTest, NoCloneWhileTheStoreCannotBeLocked) {
  registry.FailNextExclusive();
  char buffer[16];
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_FALSE(GetNewClone(registry, buffer));
  EXPECT_EQ(buffer[0], 'x');
  EXPECT_FALSE(registry.KeyExists(ProfileKeyPath("LimeSifter00")));
}

TEST_F(ProfileEditingTest, TheScanRunsInsideTheExclusiveLock) {
  char buffer[16];
  ASSERT_TRUE(GetNewClone(registry, buffer));
  // Depth 0 shows that the lock was given back, but it would also be 0 if no lock had been taken.
  // The count of scans below rules that out.
  EXPECT_EQ(registry.ExclusiveDepth(), 0);
  EXPECT_EQ(registry.ExclusiveScans(), 1);
}

struct SetProfileCase {
  const char* name;
  std::optional<std::uint32_t> before;  // none: no profile
  // When set, the dialog answers with this at once and inputs is not used. This is how a dialog
  // that cannot be created is played.
  std::optional<DialogOutcome> outcome;  // none: inputs below
  std::vector<DialogInput> inputs;
  // The box as first shown: bit 0 of the style before, or unchecked without a profile.
  bool shown_checked;
  std::uint32_t after;
};

void PrintTo(const SetProfileCase& c, std::ostream* out) { *out << c.name; }

class SetProfileTest : public ProfileEditingTest,
                       public ::testing::WithParamInterface<SetProfileCase> {};

// SetProfile is expected to write after Cancel and after a failed dialog too. It then stores bit 0
// of what it read, so a style of 3 becomes 1; after OK it stores the box as 0 or 1. The higher
// bits are lost either way.
TEST_P(SetProfileTest, StoresBitZeroWhateverTheOutcome) {
  const SetProfileCase& c = GetParam();
  if (c.before) Seed("LimeSifter02", *c.before);
  if (c.outcome) {
    dialogs.Answer(*c.outcome);
  } else {
    dialogs.Play(c.inputs);
  }

  SetProfile(platform, "LimeSifter02");

  // The dialog is tried once even when it cannot be made, and that failure brings up no message,
  // as the check of ui.texts shows.
  EXPECT_EQ(dialogs.runs(), 1);
  EXPECT_EQ(dialogs.parent(), nullptr);
  EXPECT_EQ(dialogs.shown_checked(), c.shown_checked);
  EXPECT_EQ(Stored("LimeSifter02"), c.after);
  EXPECT_TRUE(ui.texts.empty());
}

using In = DialogInput;
// CheckedAndConfirmed goes by keys alone: Tab to the box, Space sets it, Shift-Tab back to OK,
// Space presses OK, and 1 is stored. In CheckedThenEscape the box is set as well, but Escape drops
// the change and the old 0 is stored.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, SetProfileTest,
    ::testing::Values(
        SetProfileCase{"Style3ClosedByCloseBox", 3, {}, {In::kClose}, true, 1},
        SetProfileCase{"Style3CheckedOffThenCancelled", 3, {},
                       {In::kClickBox, In::kEscape}, true, 1},
        SetProfileCase{"NoProfileOkUnchecked", {}, {}, {In::kEnter}, false, 0},
        SetProfileCase{"NoProfileCancelled", {}, {}, {In::kEscape}, false, 0},
        SetProfileCase{"CheckedAndConfirmed", 0, {},
                       {In::kTab, In::kSpace, In::kShiftTab, In::kSpace},
                       false, 1},
        SetProfileCase{"CheckedThenEscape", 0, {},
                       {In::kClickBox, In::kEscape}, false, 0},
        SetProfileCase{"UncheckedAndConfirmed", 0xFFFFFFFFu, {},
                       {In::kClickBox, In::kClickOk}, true, 0},
        SetProfileCase{"HighBitsAreNotCarried", 0xFFFFFFFEu, {},
                       {In::kEnter}, false, 0},
        SetProfileCase{"NoDialogCouldBeMade", 3,
                       DialogOutcome{kDialogFailed, false}, {}, true, 1}),
    [](const auto& info) { return info.param.name; });

// What the read of SetProfile finds, with the store's content before.
struct ReadCase {
  const char* name;
  std::optional<StoredValue> before;  // none: no key at all
  bool key_without_value;
  // The operation to fail and the code it returns. The failure hits once, so the read uses it up
  // and a later write goes through.
  std::optional<std::pair<RegOp, RegResult>> failure;  // of the read
  bool shown_checked;
  // Stored after Cancel, and after a dialog that could not be shown.
  std::optional<StoredValue> after_unconfirmed;
};

void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }

// Cancel and NoDialog carry checked = true on purpose: with NoKey they must still store 0, which
// shows that the flag counts only after OK.
struct ConfirmCase {
  const char* name;
  DialogOutcome outcome;
};

void PrintTo(const ConfirmCase& c, std::ostream* out) { *out << c.name; }

// Whole values with type and bytes, so a comparison also notices a DWORD stored under another type
// or length.
const StoredValue kDwordOne{REG_TYPE_DWORD, {1, 0, 0, 0}};
const StoredValue kDwordZero{REG_TYPE_DWORD, {0, 0, 0, 0}};

// Each read is combined with each outcome: 9 reads and 4 outcomes give 36 tests.
class SetProfileReadTest
    : public ProfileEditingTest,
      public ::testing::WithParamInterface<std::tuple<ReadCase, ConfirmCase>> {};

// Only OK may write over a profile that the store failed to give: the box
// did not show it. Without a profile, or with one that is malformed, every
// outcome writes, as ever.
TEST_P(SetProfileReadTest, AFailedStoreIsWrittenOnlyOnOk) {
  const auto& [read, confirm] = GetParam();
  const std::string key = ProfileKeyPath("LimeSifter04");
  if (read.before) {
    // Not Seed, because a case may need another type or length, such as the eight binary bytes of
    // StyleOfEightBytes.
    registry.PutValue(key, "style", read.before->type, read.before->data);
  }
  if (read.key_without_value) registry.PutKey(key);
  if (read.failure) registry.FailNext(read.failure->first, read.failure->second);
  dialogs.Answer(confirm.outcome);
  registry.ClearLog();

  SetProfile(platform, "LimeSifter04");

  EXPECT_EQ(dialogs.runs(), 1);
  EXPECT_EQ(dialogs.shown_checked(), read.shown_checked);
  // With OpenRefused the store holds 1 but the box is shown unchecked. OK then writes the box as
  // answered, 0 or 1, while Cancel must leave the 1 in place. StyleOfEightBytes differs: even
  // Cancel replaces the malformed value with a DWORD 0.
  if (confirm.outcome.result == kDialogOk) {
    EXPECT_EQ(registry.GetValue(key, "style"),
              confirm.outcome.checked ? kDwordOne : kDwordZero);
  } else {
    EXPECT_EQ(registry.GetValue(key, "style"), read.after_unconfirmed);
  }
  EXPECT_TRUE(ui.texts.empty());
}

INSTANTIATE_TEST_SUITE_P(
    ReadsAndOutcomes, SetProfileReadTest,
    ::testing::Combine(
        ::testing::Values(
            ReadCase{"Read", kDwordOne, false, {}, true, kDwordOne},
            ReadCase{"NoKey", {}, false, {}, false, kDwordZero},
            ReadCase{"KeyWithoutStyle", {}, true, {}, false, kDwordZero},
            ReadCase{"StyleOfEightBytes",
                     StoredValue{REG_TYPE_BINARY, {1, 0, 0, 0, 0, 0, 0, 0}},
                     false, {}, false, kDwordZero},
            ReadCase{"OpenRefused", kDwordOne, false,
                     std::pair{RegOp::kOpenKey, kRegAccessDenied}, false,
                     kDwordOne},
            ReadCase{"OpenBusy", kDwordOne, false, std::pair{RegOp::kOpenKey, 170L},
                     false, kDwordOne},
            ReadCase{"QueryRefused", kDwordOne, false,
                     std::pair{RegOp::kQueryValue, kRegAccessDenied}, false,
                     kDwordOne},
            ReadCase{"QueryIoFailed", kDwordOne, false,
                     std::pair{RegOp::kQueryValue, 1016L}, false, kDwordOne},
            // Whatever the store holds, it is left alone: here nothing.
            ReadCase{"FailedStoreWithoutProfile", {}, false,
                     std::pair{RegOp::kOpenKey, 1016L}, false, std::nullopt}),
        ::testing::Values(
            ConfirmCase{"OkChecked", DialogOutcome{kDialogOk, true}},
            ConfirmCase{"OkUnchecked", DialogOutcome{kDialogOk, false}},
            ConfirmCase{"Cancel", DialogOutcome{kDialogCancel, true}},
            ConfirmCase{"NoDialog", DialogOutcome{kDialogFailed, true}})),
    [](const auto& info) {
      // Starts from a std::string so that + joins text instead of adding pointers, giving names
      // such as "OpenBusy_Cancel".
      return std::string(std::get<0>(info.param).name) + "_" +
             std::get<1>(info.param).name;
    });

// A clone slot that the store fails to answer for may be a clone of the
// user's: it is neither written over nor handed out again.
TEST_F(ProfileEditingTest, ASlotTheStoreFailsForIsPassedOver) {
  struct Case {
    const char* name;
    RegOp op;
    RegResult code;
    // 1 is the seeded value left alone. 0 means that the slot was taken for the new clone, which
    // had no earlier style to inherit.
    std::uint32_t slot0_after;
    const char* made;
  };
  const Case cases[] = {
      {"QueryBusy", RegOp::kQueryValue, 170, 1, "LimeSifter01"},
      {"QueryRefused", RegOp::kQueryValue, kRegAccessDenied, 1, "LimeSifter01"},
      {"OpenIoFailed", RegOp::kOpenKey, 1016, 1, "LimeSifter01"},
      // No profile there, as far as the store says: the slot is free.
      {"OpenNotFound", RegOp::kOpenKey, kRegFileNotFound, 0, "LimeSifter00"},
      {"StyleTooLong", RegOp::kQueryValue, kRegMoreData, 0, "LimeSifter00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh store for each case keeps clones and failures of one case out of the next.
    MemoryRegistry store;
    store.PutValue(ProfileKeyPath(CloneName(0)), "style", REG_TYPE_DWORD,
                   Dword(1));
    store.FailNext(c.op, c.code);
    char buffer[16] = {};
    // A failure here ends the whole test, so the cases after it do not run.
    ASSERT_TRUE(GetNewClone(store, buffer));
    EXPECT_STREQ(buffer, c.made);
    auto slot0 = store.GetValue(ProfileKeyPath(CloneName(0)), "style");
    EXPECT_EQ(slot0, (StoredValue{REG_TYPE_DWORD, Dword(c.slot0_after)}));
    // Keys must be closed on the paths where an open or a query failed as well.
    EXPECT_EQ(store.OpenKeyCount(), 0u);
  }
}

TEST_F(ProfileEditingTest, ReleaseDeletesWhateverNameItIsGiven) {
  Seed("LimeSifter03", 1);
  Seed("Someone", 1);
  Seed(CommandTitle, 1);

  // Releasing a name without a profile must not create its key as a side effect.
  ReleaseClone(registry, "LimeSifter07");  // no profile: nothing changes
  EXPECT_FALSE(registry.KeyExists(ProfileKeyPath("LimeSifter07")));
  EXPECT_EQ(Stored("LimeSifter03"), 1u);

  ReleaseClone(registry, "Someone");
  ReleaseClone(registry, "LimeSifter03");
  EXPECT_FALSE(registry.KeyExists(ProfileKeyPath("Someone")));
  EXPECT_FALSE(registry.KeyExists(ProfileKeyPath("LimeSifter03")));
  // Deleting one profile must leave its neighbours alone, and the key checked next must outlast
  // them.
  EXPECT_EQ(Stored(CommandTitle), 1u);
  EXPECT_TRUE(registry.KeyExists(
      "Software\\FujiXerox\\MPM3\\MPWS\\PLUGGEDIN\\LimeSifter"));

  // A released slot is taken again first.
  char buffer[16];
  // Slot 3 is free again, but 0 is free too and lower, so the first call takes 0. The second finds
  // it taken and goes on to 1.
  ASSERT_TRUE(GetNewClone(registry, buffer));
  EXPECT_STREQ(buffer, "LimeSifter00");
  ASSERT_TRUE(GetNewClone(registry, buffer));
  EXPECT_STREQ(buffer, "LimeSifter01");
}

}  // namespace
}  // namespace limesifter::testing
