/*
 * Checks what a host sees of the plug-in: the names it goes by, the list of its commands, the icon
 * for a command name and the answer whether it can run on a number of files. Only the icon test
 * needs the core fixture, whose fake module hands out the icons to compare with.
 */
#include "plugin/entry_points.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/command_identity.h"
#include "tests/core/core_fixture.h"
#include "tests/support/enumerate_commands_cases.h"

namespace limesifter::testing {
namespace {

TEST(CommandIdentityTest, NamesAreCodePage932Bytes) {
  const unsigned char title[] = {0x83, 0x89, 0x83, 0x43, 0x83, 0x80, 0x83,
                                 0x56, 0x83, 0x74, 0x83, 0x5E, 0x81, 0x5B};
  // The length is asserted first, so that the comparison below stays within a shorter title.
  ASSERT_EQ(std::strlen(CommandTitle), sizeof title);
  EXPECT_EQ(std::memcmp(CommandTitle, title, sizeof title), 0);
  EXPECT_STREQ(PluginName, "LimeSifter");
}

TEST(EnumerateCommandsTest, RefusesBuffersBelowTheRequiredSize) {
  CheckEnumerateCases(EnumerateCommands);
}

class CommandIconTest : public CoreTest {};

TEST_F(CommandIconTest, OwnNamesGetTheIconAtTheAskedSize) {
  struct Case {
    const char* name;
    bool recognised;
  };
  // A name is recognised by its beginning, case included: "LimeSifter-anything" passes, while
  // "LimeSift" is too short and " LimeSifter" starts with a space.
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
      // Zero alone asks for the small icon; -1 and 7 give the standard one just as 1 does.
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
