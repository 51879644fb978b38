#include "profile/profile_editing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>

#include "plugin/command_identity.h"
#include "profile/my_data.h"
#include "tests/core/core_fixture.h"

namespace limesifter::testing {
namespace {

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
  std::optional<std::uint32_t> Stored(const std::string& name) {
    auto value = registry.GetValue(ProfileKeyPath(name), "style");
    if (!value || value->data.size() != 4 || value->type != REG_TYPE_DWORD) {
      return std::nullopt;
    }
    std::uint32_t v;
    std::memcpy(&v, value->data.data(), 4);
    return v;
  }
  int Writes() const {
    int n = 0;
    for (const std::string& line : registry.Log()) {
      n += line.rfind("RegSetValueExA", 0) == 0;
    }
    return n;
  }
};

struct CloneCase {
  const char* name;
  std::vector<std::pair<int, std::uint32_t>> taken;  // slot, style
  std::vector<int> keys_without_style;
  int expected_slot;  // -1: none
  std::uint32_t expected_style;
};

class GetNewCloneTest : public ProfileEditingTest,
                        public ::testing::WithParamInterface<CloneCase> {};

TEST_P(GetNewCloneTest, TakesTheLowestFreeSlotWithTheLastStyleRead) {
  const CloneCase& c = GetParam();
  for (auto [slot, style] : c.taken) Seed(CloneName(slot), style);
  for (int slot : c.keys_without_style) {
    registry.PutKey(ProfileKeyPath(CloneName(slot)));
  }
  char buffer[32];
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
  EXPECT_EQ(buffer[name.size() + 1], 'x') << "nothing behind the zero";
  EXPECT_EQ(Stored(name), c.expected_style);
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

TEST_F(ProfileEditingTest, AFailedWriteMovesTheScanOn) {
  registry.FailNext(RegOp::kCreateKey, kRegAccessDenied);
  char buffer[16] = {};
  ASSERT_TRUE(GetNewClone(registry, buffer));
  EXPECT_STREQ(buffer, "LimeSifter01");
  EXPECT_FALSE(registry.KeyExists(ProfileKeyPath("LimeSifter00")));
}

TEST_F(ProfileEditingTest, EveryWriteFailingMakesNoClone) {
  for (int i = 0; i < kCloneSlots; ++i) {
    registry.FailNext(RegOp::kSetValue, kRegAccessDenied);
  }
  char buffer[16];
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_FALSE(GetNewClone(registry, buffer));
  EXPECT_EQ(buffer[0], 'x');
}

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
  EXPECT_EQ(registry.ExclusiveDepth(), 0);
  EXPECT_EQ(registry.ExclusiveScans(), 1);
}

struct SetProfileCase {
  const char* name;
  std::optional<std::uint32_t> before;  // none: no profile
  std::optional<DialogOutcome> outcome;  // none: inputs below
  std::vector<DialogInput> inputs;
  bool shown_checked;
  std::uint32_t after;
};

class SetProfileTest : public ProfileEditingTest,
                       public ::testing::WithParamInterface<SetProfileCase> {};

TEST_P(SetProfileTest, StoresBitZeroWhateverTheOutcome) {
  const SetProfileCase& c = GetParam();
  if (c.before) Seed("LimeSifter02", *c.before);
  if (c.outcome) {
    dialogs.Answer(*c.outcome);
  } else {
    dialogs.Play(c.inputs);
  }

  SetProfile(platform, "LimeSifter02");

  EXPECT_EQ(dialogs.runs(), 1);
  EXPECT_EQ(dialogs.parent(), nullptr);
  EXPECT_EQ(dialogs.shown_checked(), c.shown_checked);
  EXPECT_EQ(Stored("LimeSifter02"), c.after);
  EXPECT_TRUE(ui.texts.empty());
}

using In = DialogInput;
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

TEST_F(ProfileEditingTest, ReleaseDeletesWhateverNameItIsGiven) {
  Seed("LimeSifter03", 1);
  Seed("Someone", 1);
  Seed(CommandTitle, 1);

  ReleaseClone(registry, "LimeSifter07");  // no profile: nothing changes
  EXPECT_FALSE(registry.KeyExists(ProfileKeyPath("LimeSifter07")));
  EXPECT_EQ(Stored("LimeSifter03"), 1u);

  ReleaseClone(registry, "Someone");
  ReleaseClone(registry, "LimeSifter03");
  EXPECT_FALSE(registry.KeyExists(ProfileKeyPath("Someone")));
  EXPECT_FALSE(registry.KeyExists(ProfileKeyPath("LimeSifter03")));
  EXPECT_EQ(Stored(CommandTitle), 1u);
  EXPECT_TRUE(registry.KeyExists(
      "Software\\FujiXerox\\MPM3\\MPWS\\PLUGGEDIN\\LimeSifter"));

  // A released slot is taken again first.
  char buffer[16];
  ASSERT_TRUE(GetNewClone(registry, buffer));
  EXPECT_STREQ(buffer, "LimeSifter00");
  ASSERT_TRUE(GetNewClone(registry, buffer));
  EXPECT_STREQ(buffer, "LimeSifter01");
}

}  // namespace
}  // namespace limesifter::testing
