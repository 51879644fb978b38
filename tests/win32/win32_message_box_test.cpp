// The message box on a real display: caption, text, the exclamation icon,
// one OK button, and its owner. A hook on the test's thread reads the box
// and presses OK, as a user would.
#include "platform/win32/win32_message_box.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/win32/message_box_hook.h"

namespace limesifter::testing {
namespace {

using win32::Win32MessageBox;

struct SeenBox {
  bool found = false;
  std::string caption;
  std::string text;
  HWND owner = nullptr;
  bool exclamation_icon = false;
  std::vector<int> buttons;  // the ids of the push buttons
};

BOOL CALLBACK ReadChild(HWND child, LPARAM param) {
  auto* seen = reinterpret_cast<SeenBox*>(param);
  char class_name[16] = {};
  ::GetClassNameA(child, class_name, sizeof class_name);
  const std::string kind = class_name;
  LONG style = ::GetWindowLongA(child, GWL_STYLE);
  if (kind == "Static" && (style & SS_TYPEMASK) == SS_ICON) {
    HICON shown = reinterpret_cast<HICON>(
        ::SendMessageA(child, STM_GETICON, 0, 0));
    seen->exclamation_icon =
        shown != nullptr && shown == ::LoadIconA(nullptr, IDI_EXCLAMATION);
  } else if (kind == "Button") {
    seen->buttons.push_back(::GetDlgCtrlID(child));
  }
  return TRUE;
}

// Shows the box on this thread; the hook reads it as it opens and presses
// OK.
SeenBox ShowAndRead(const std::string& caption, const std::string& text) {
  SeenBox seen;
  host::MessageBoxHook hook(nullptr, [&seen](HWND box) {
    seen.found = true;
    seen.caption = host::MessageBoxHook::Caption(box);
    seen.text = host::MessageBoxHook::Text(box);
    seen.owner = ::GetWindow(box, GW_OWNER);
    ::EnumChildWindows(box, ReadChild, reinterpret_cast<LPARAM>(&seen));
  });
  EXPECT_TRUE(hook.Hooked());
  Win32MessageBox ui;
  ui.ShowMessageBox(caption, text);
  return seen;
}

TEST(Win32MessageBoxTest, ShowsCaptionTextExclamationAndOkAlone) {
  struct Case {
    const char* caption;
    const char* text;
  };
  const Case cases[] = {
      {"LimeSifter", "Done."},
      {"LimeSifter", "指定されたファイルが見つかりません。"},
      {"ライム", "Error: failed to get mydata for ライムシフター"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SeenBox seen = ShowAndRead(c.caption, c.text);
    ASSERT_TRUE(seen.found);
    EXPECT_EQ(seen.caption, c.caption);
    EXPECT_EQ(seen.text, c.text);
    EXPECT_TRUE(seen.exclamation_icon);
    EXPECT_EQ(seen.buttons, std::vector<int>{IDOK});
  }
}

TEST(Win32MessageBoxTest, WithoutAnActiveWindowTheBoxHasNoOwner) {
  ASSERT_EQ(::GetActiveWindow(), nullptr);
  SeenBox seen = ShowAndRead("LimeSifter", "no owner");
  ASSERT_TRUE(seen.found);
  EXPECT_EQ(seen.owner, nullptr);
}

TEST(Win32MessageBoxTest, TheActiveWindowOwnsTheBox) {
  HWND window = ::CreateWindowExA(0, "Static", "host", WS_OVERLAPPEDWINDOW,
                                  10, 10, 200, 100, nullptr, nullptr,
                                  ::GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(window, nullptr);
  ::ShowWindow(window, SW_SHOW);
  ::SetActiveWindow(window);
  ASSERT_EQ(::GetActiveWindow(), window);
  SeenBox seen = ShowAndRead("LimeSifter", "owned");
  ASSERT_TRUE(seen.found);
  EXPECT_EQ(seen.owner, window);
  ::DestroyWindow(window);
}

}  // namespace
}  // namespace limesifter::testing
