// The host's questions put to the built module through its decorated
// exports, as a host calls them: the fixed answers, the command's name and
// its icon at both sizes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "core/command_identity.h"
#include "plugin/plugin_command_args.h"
#include "tests/support/enumerate_commands_cases.h"
#include "tests/win32/module_under_test.h"

namespace limesifter::testing {
namespace {

using OneArgument = std::int32_t(__stdcall*)(std::int32_t);
using ExecutableFunction = std::int32_t(__stdcall*)(std::int32_t, std::int32_t);
using EnumerateFunction = std::int32_t(__stdcall*)(char*, std::int32_t,
                                                   std::int32_t*);
using IconFunction = void*(__stdcall*)(const char*, std::int32_t);
using ExecuteFunction = std::int32_t(__stdcall*)(const PluginCommandArgs*);

// GoogleTest makes a new fixture for each test, so each has its own LoadedModule. The assertion in
// SetUp keeps a test's body from running when the module did not load.
class ModuleEntryPointsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(module.get(), nullptr) << ModulePath(); }
  LoadedModule module;
};

// In a decorated __stdcall name the number after "@" is the size of the arguments in bytes; 4 fits
// the single 32-bit argument of OneArgument. A function type that disagreed with it would leave
// the stack unbalanced after the call.
TEST_F(ModuleEntryPointsTest, FixedAnswersWhateverTheArgument) {
  struct Case {
    const char* name;
    std::int32_t answer;
  };
  const Case cases[] = {
      {"_PLG_Initialize@4", 1},    {"_PLG_Finalize@4", 1},
      {"_PLG_CanFinalize@4", 1},   {"_PLG_CanSetProfile@4", 1},
      {"_PLG_IsCloningCommand@4", 1}, {"_PLG_RequireFiles@4", 1},
      {"_PLG_IsParallel@4", 0},
  };
  for (const Case& c : cases) {
    auto function = module.Find<OneArgument>(c.name);
    ASSERT_NE(function, nullptr) << c.name;
    // Zero, a positive and a negative value and the largest one must all get the same answer.
    for (std::int32_t argument : {0, 1, -1, 0x7FFFFFFF}) {
      EXPECT_EQ(function(argument), c.answer) << c.name << " " << argument;
    }
  }
}

TEST_F(ModuleEntryPointsTest, ExecutableForOneFileOrMore) {
  auto executable = module.Find<ExecutableFunction>("_PLG_Executable@8");
  ASSERT_NE(executable, nullptr);
  // Each pair is a file count and the answer wanted for it; a negative count is answered like zero
  // files.
  const std::int32_t counts[][2] = {{0, 0}, {-1, 0}, {1, 1}, {500, 1}};
  for (const auto& c : counts) {
    EXPECT_EQ(executable(0, c[0]), c[1]) << c[0];
    // The first argument must have no influence, so the same counts are asked again with another
    // value there.
    EXPECT_EQ(executable(77, c[0]), c[1]) << c[0] << ", first argument set";
  }
}

TEST_F(ModuleEntryPointsTest, EnumerateCommandsNamesTheCommandInCodePage932) {
  auto enumerate = module.Find<EnumerateFunction>("_PLG_EnumerateCommands@12");
  ASSERT_NE(enumerate, nullptr);
  CheckEnumerateCases(enumerate);
}

// The icon's colour bitmap's size; 0 when there is no icon.
int IconWidth(void* icon, int* height) {
  *height = 0;
  ICONINFO info{};
  // GetIconInfo creates new bitmaps that belong to the caller, which is why both are deleted
  // below. The icon itself is left alone.
  if (icon == nullptr || !::GetIconInfo(static_cast<HICON>(icon), &info)) {
    return 0;
  }
  BITMAP bitmap{};
  int width = 0;
  // GetObjectA returns the number of bytes it filled in. An icon without a colour bitmap fails
  // here, and width and height both stay 0.
  if (::GetObjectA(info.hbmColor, sizeof bitmap, &bitmap) == sizeof bitmap) {
    width = bitmap.bmWidth;
    *height = bitmap.bmHeight;
  }
  if (info.hbmColor != nullptr) ::DeleteObject(info.hbmColor);
  if (info.hbmMask != nullptr) ::DeleteObject(info.hbmMask);
  return width;
}

TEST_F(ModuleEntryPointsTest, GetCommandIconGivesOwnNamesTheIconAtTheAskedSize) {
  auto get_icon = module.Find<IconFunction>("_PLG_GetCommandIcon@8");
  ASSERT_NE(get_icon, nullptr);
  struct Case {
    const char* name;
    bool own;
  };
  // Names are matched with regard to case, a shortened name is refused, and so are the empty name,
  // null and the title the command shows. The suffix "03" is accepted.
  const Case cases[] = {
      {"LimeSifter", true},    {"LimeSifter03", true},
      {"limesifter", false},   {"LimeSift", false},
      {"", false},             {nullptr, false},
      {CommandTitle, false},
  };
  for (const Case& c : cases) {
    // Any flag but 0 asks for the large icon; -1 shows that the test is not for exactly 1.
    for (std::int32_t flag : {1, 0, -1}) {
      // A std::string must not be built from a null pointer, so the null case gets a printable
      // name.
      SCOPED_TRACE(std::string(c.name != nullptr ? c.name : "(null)") + " " +
                   std::to_string(flag));
      void* icon = get_icon(c.name, flag);
      if (!c.own) {
        EXPECT_EQ(icon, nullptr);
        // A refused name has no size to measure, so the loop goes on to the next flag.
        continue;
      }
      const int side = flag != 0 ? 32 : 16;
      int height = 0;
      EXPECT_EQ(IconWidth(icon, &height), side);
      EXPECT_EQ(height, side);
    }
  }
}

// The null pointer stands for missing arguments, and the call must still return 1 instead of
// reading through it.
TEST_F(ModuleEntryPointsTest, ExecuteCommandWithoutArgumentsDoesNothing) {
  auto execute = module.Find<ExecuteFunction>("_PLG_ExecuteCommand@4");
  ASSERT_NE(execute, nullptr);
  EXPECT_EQ(execute(nullptr), 1);
}

}  // namespace
}  // namespace limesifter::testing
