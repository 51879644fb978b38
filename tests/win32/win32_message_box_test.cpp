// The message box on a real display: caption, text, the exclamation icon,
// one OK button, and its owner. A watcher thread reads the box and presses
// OK, as a user would.
#include "platform/win32/win32_message_box.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/windows_api.h"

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

std::string TextOf(HWND window) {
  char text[1024];
  int length = ::GetWindowTextA(window, text, sizeof text);
  return std::string(text, length > 0 ? length : 0);
}

struct Search {
  DWORD thread;
  HWND box;
};

BOOL CALLBACK FindDialog(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<Search*>(param);
  char class_name[16] = {};
  ::GetClassNameA(window, class_name, sizeof class_name);
  if (std::string(class_name) == "#32770" && ::IsWindowVisible(window)) {
    search->box = window;
    return FALSE;
  }
  return TRUE;
}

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

// Shows the box on this thread while another one finds it among the
// windows of this thread, reads it and presses OK.
SeenBox ShowAndRead(const std::string& caption, const std::string& text) {
  SeenBox seen;
  std::atomic<bool> done{false};
  const DWORD thread = ::GetCurrentThreadId();
  std::thread watcher([&] {
    for (int tries = 0; tries < 1000 && !done; ++tries) {
      Search search{thread, nullptr};
      ::EnumThreadWindows(thread, FindDialog,
                          reinterpret_cast<LPARAM>(&search));
      if (search.box != nullptr) {
        seen.found = true;
        seen.caption = TextOf(search.box);
        seen.text = TextOf(::GetDlgItem(search.box, 0xFFFF));
        seen.owner = ::GetWindow(search.box, GW_OWNER);
        ::EnumChildWindows(search.box, ReadChild,
                           reinterpret_cast<LPARAM>(&seen));
        ::PostMessageA(search.box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        return;
      }
      ::Sleep(10);
    }
  });
  Win32MessageBox ui;
  ui.ShowMessageBox(caption, text);
  done = true;
  watcher.join();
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
