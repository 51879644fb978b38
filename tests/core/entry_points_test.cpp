#include "plugin/entry_points.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/command_identity.h"
#include "tests/core/core_fixture.h"

namespace limesifter::testing {
namespace {

TEST(CommandIdentityTest, NamesAreCodePage932Bytes) {
  const unsigned char title[] = {0x83, 0x89, 0x83, 0x43, 0x83, 0x80, 0x83,
                                 0x56, 0x83, 0x74, 0x83, 0x5E, 0x81, 0x5B};
  ASSERT_EQ(std::strlen(CommandTitle), sizeof title);
  EXPECT_EQ(std::memcmp(CommandTitle, title, sizeof title), 0);
  EXPECT_STREQ(PluginName, "LimeSifter");
}

struct EnumerateCase {
  std::int32_t size;
  std::int32_t answer;
  std::int32_t length;
};

TEST(EnumerateCommandsTest, RefusesBuffersBelowTheRequiredSize) {
  const EnumerateCase cases[] = {{25, 1, 14}, {24, 0, 25}, {15, 0, 25},
                                 {0, 0, 25},  {-1, 0, 25}, {100, 1, 14}};
  for (const EnumerateCase& c : cases) {
    char buffer[128];
    std::memset(buffer, 'x', sizeof buffer);
    std::int32_t length = -7;
    EXPECT_EQ(EnumerateCommands(buffer, c.size, &length), c.answer) << c.size;
    EXPECT_EQ(length, c.length) << c.size;
    if (c.answer == 1) {
      EXPECT_EQ(std::memcmp(buffer, CommandTitle, 15), 0);
      EXPECT_EQ(buffer[15], 'x') << "bytes behind the terminator stay";
    } else {
      EXPECT_EQ(buffer[0], 'x') << "refused buffer untouched";
    }
  }
}

class CommandIconTest : public CoreTest {};

TEST_F(CommandIconTest, OwnNamesGetTheIconAtTheAskedSize) {
  struct Case {
    const char* name;
    bool recognised;
  };
  const Case cases[] = {
      {"LimeSifter", true},       {"LimeSifter00", true},
      {"LimeSifter09", true},     {"LimeSifter-anything", true},
      {"LimeSifterライム", true}, {"limesifter", false},
      {"LIMESIFTER00", false},    {"LimeSift", false},
      {"xLimeSifter", false},     {" LimeSifter", false},
      {"", false},                {nullptr, false},
      {CommandTitle, false},
  };
  for (const Case& c : cases) {
    for (std::int32_t flag : {1, -1, 7, 0}) {
      void* icon = GetCommandIcon(platform, c.name, flag);
      void* expected = !c.recognised ? nullptr
                       : flag != 0   ? FakeModuleResources::StandardIcon()
                                     : FakeModuleResources::SmallIcon();
      EXPECT_EQ(icon, expected) << (c.name ? c.name : "(null)") << " " << flag;
    }
  }
}

TEST(ExecutableTest, AnswersYesForOneOrMoreFiles) {
  EXPECT_EQ(Executable(0), 0);
  EXPECT_EQ(Executable(-5), 0);
  EXPECT_EQ(Executable(1), 1);
  EXPECT_EQ(Executable(1000), 1);
}

}  // namespace
}  // namespace limesifter::testing
