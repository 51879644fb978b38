// limesifter.exe options in the non-interactive mode: the options dialog is
// no message box. It stays up for its user (here this test, from another
// process), who ticks its box and presses OK; the host answers nothing and
// writes nothing of it.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "core/command_identity.h"
#include "platform/win32/win32_registry.h"
#include "profile/my_data.h"
#include "resources/resource_ids.h"
#include "tests/support/win32_process.h"
#include "tests/support/win32_scratch_folder.h"
#include "tests/support/win32_whole_file.h"
#include "tests/win32/module_under_test.h"

namespace limesifter::testing {
namespace {

const char kCommand[] = "LimeSifter07";

struct Search {
  DWORD process;
  HWND dialog;
};

BOOL CALLBACK FindOptionsDialog(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<Search*>(param);
  DWORD owner = 0;
  ::GetWindowThreadProcessId(window, &owner);
  char caption[64] = {};
  ::GetWindowTextA(window, caption, sizeof caption);
  if (owner == search->process && ::IsWindowVisible(window) &&
      std::string(caption) == "LimeSifter ver. 1.2.1") {
    search->dialog = window;
    return FALSE;
  }
  return TRUE;
}

class HostOptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MyData(registry).DeleteProfile(kCommand);
    ASSERT_FALSE(folder.path().empty());
  }
  void TearDown() override { MyData(registry).DeleteProfile(kCommand); }

  win32::Win32Registry registry;
  ScratchFolder folder;
};

TEST_F(HostOptionsTest, TheDialogIsLeftToItsUserInTheNonInteractiveMode) {
  const std::string err = folder / "host.err";
  Win32Launch launch;
  launch.command_line = "\"" + BuildFolder() +
                        "\\limesifter.exe\" options --command " + kCommand;
  launch.env = {{"LIMESIFTER_HOST_NONINTERACTIVE", std::string("1")}};
  launch.in_path = "";  // ours
  launch.out_path = err;
  launch.err_path = err;
  Win32ChildProcess child(launch);
  ASSERT_TRUE(child.Started()) << launch.command_line;

  // The dialog shows (20 s at most), and is still up a while later, when
  // a host that answered it would long have done so.
  Search search{child.Id(), nullptr};
  for (int i = 0; i < 2000 && search.dialog == nullptr; ++i) {
    ::EnumWindows(FindOptionsDialog, reinterpret_cast<LPARAM>(&search));
    if (search.dialog == nullptr) ::Sleep(10);
  }
  const bool shown = search.dialog != nullptr;
  EXPECT_TRUE(shown) << "the options dialog never showed";
  if (shown) {
    EXPECT_FALSE(child.EndsWithin(500))
        << "the host answered its options dialog";
    EXPECT_TRUE(::IsWindow(search.dialog));
    // Its user ticks the box and presses OK.
    ::SendMessageA(::GetDlgItem(search.dialog, IDC_OMIT_MARKERS), BM_CLICK, 0,
                   0);
    ::PostMessageA(search.dialog, WM_COMMAND, IDOK, 0);
  }
  // 20 s after the dialog was answered.
  const std::optional<DWORD> status = child.EndsWithin(20000)
                                          ? child.Wait(0)
                                          : std::nullopt;
  EXPECT_TRUE(status.has_value()) << "the host did not end";
  EXPECT_EQ(status.value_or(0), 0u);
  EXPECT_EQ(ReadWholeFile(err), std::string())
      << "the host wrote of the dialog";
  MyData data(registry);
  ASSERT_TRUE(data.ReadStyle(kCommand));
  EXPECT_EQ(data.style, static_cast<std::uint32_t>(STYLE_OMIT_MARKERS))
      << "not the user's answer";
}

}  // namespace
}  // namespace limesifter::testing
