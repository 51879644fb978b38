// The options dialog as Windows (here Wine) shows it: a driver thread finds
// the dialog, reads it, types at it and closes it, while the test's thread
// sits in DoModal. Needs a display.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/win32/win32_dialog.h"
#include "platform/win32/windows_api.h"
#include "platform/win32/win32_module_resources.h"
#include "profile/options_dialog.h"
#include "resources/resource_ids.h"
#include "tests/support/win32_message_boxes.h"
#include "tests/support/win32_thread.h"

namespace limesifter::win32 {
namespace {

enum class Act {
  kKey,        // a key pressed and released (SendInput)
  kShiftTab,   // Tab with Shift held
  kClickBox,   // BM_CLICK on the check box
  kCloseBox,   // the system menu's Close (what the close box sends)
  kWmClose,    // WM_CLOSE
  kFocusIs,    // the control with the focus has this id
  kCheckedIs,  // the box shows this
  kCentred,    // the dialog stands in the middle of the work area
};

struct Step {
  Act act;
  int value = 0;
};

struct Driver {
  DWORD ui_thread = 0;
  HWND dialog = nullptr;
  std::vector<std::string> failures;

  void Fail(const std::string& what) { failures.push_back(what); }

  // Polls every 10 ms, for 5 s at most.
  static bool WaitFor(const std::function<bool()>& condition) {
    for (int i = 0; i < 500; ++i) {
      if (condition()) return true;
      ::Sleep(10);
    }
    return false;
  }

  static BOOL CALLBACK FindOptions(HWND window, LPARAM found) {
    char caption[64] = {};
    char class_name[16] = {};
    ::GetWindowTextA(window, caption, sizeof caption);
    ::GetClassNameA(window, class_name, sizeof class_name);
    if (::IsWindowVisible(window) && std::string(class_name) == "#32770" &&
        std::string(caption) == "LimeSifter ver. 1.2.1") {
      *reinterpret_cast<HWND*>(found) = window;
      return FALSE;
    }
    return TRUE;
  }

  HWND FindDialog() const {
    HWND found = nullptr;
    ::EnumThreadWindows(ui_thread, FindOptions, reinterpret_cast<LPARAM>(&found));
    return found;
  }

  int FocusId() const {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!::GetGUIThreadInfo(ui_thread, &info) || info.hwndFocus == nullptr) {
      return 0;
    }
    return ::GetDlgCtrlID(info.hwndFocus);
  }

  // Keys go to the foreground window: the dialog takes it back first should
  // another program's window have taken it.
  void Press(WORD key, bool shift) {
    if (::GetForegroundWindow() != dialog) {
      ::SetForegroundWindow(dialog);
      if (!WaitFor([this] { return ::GetForegroundWindow() == dialog; })) {
        Fail("the dialog is not the foreground window");
        return;
      }
    }
    std::vector<INPUT> inputs;
    auto add = [&inputs](WORD vk, bool up) {
      INPUT input{};
      input.type = INPUT_KEYBOARD;
      input.ki.wVk = vk;
      input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
      inputs.push_back(input);
    };
    if (shift) add(VK_SHIFT, false);
    add(key, false);
    add(key, true);
    if (shift) add(VK_SHIFT, true);
    ::SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
  }

  bool Centred() const {
    RECT window{}, area{};
    if (!::GetWindowRect(dialog, &window) ||
        !::SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0)) {
      return false;
    }
    const LONG dx = (window.left + window.right) - (area.left + area.right);
    const LONG dy = (window.top + window.bottom) - (area.top + area.bottom);
    return dx >= -2 && dx <= 2 && dy >= -2 && dy <= 2;
  }

  void Run(const std::vector<Step>& steps) {
    if (!WaitFor([this] { return (dialog = FindDialog()) != nullptr; })) {
      Fail("the dialog never showed");
      return;
    }
    ::SetForegroundWindow(dialog);
    if (!WaitFor([this] { return ::GetForegroundWindow() == dialog; })) {
      Fail("the dialog never became the foreground window");
    }
    HWND box = ::GetDlgItem(dialog, IDC_OMIT_MARKERS);
    for (const Step& step : steps) {
      if (!failures.empty()) break;
      switch (step.act) {
        case Act::kKey:
          Press(static_cast<WORD>(step.value), false);
          break;
        case Act::kShiftTab:
          Press(VK_TAB, true);
          break;
        case Act::kClickBox:
          ::SendMessageA(box, BM_CLICK, 0, 0);
          break;
        case Act::kCloseBox:
          ::PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
          break;
        case Act::kWmClose:
          ::PostMessageA(dialog, WM_CLOSE, 0, 0);
          break;
        case Act::kFocusIs:
          if (!WaitFor([&] { return FocusId() == step.value; })) {
            Fail("focus on " + std::to_string(FocusId()) + ", not " +
                 std::to_string(step.value));
          }
          break;
        case Act::kCheckedIs:
          if (!WaitFor([&] {
                return ::SendMessageA(box, BM_GETCHECK, 0, 0) ==
                       (step.value ? BST_CHECKED : BST_UNCHECKED);
              })) {
            Fail("the box does not show " + std::to_string(step.value));
          }
          break;
        case Act::kCentred:
          if (!Centred()) Fail("the dialog is not centred on the work area");
          break;
      }
    }
    // A case that went wrong must not leave the dialog open.
    if (!failures.empty() && ::IsWindow(dialog)) {
      ::PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    }
  }
};

struct Case {
  const char* name;
  std::int32_t member;
  std::vector<Step> steps;
  std::int32_t answer;
  std::int32_t member_after;
};

class Win32DialogTest : public ::testing::Test {
 protected:
  // The test program carries the module's resources.
  win32::Win32ModuleResources module{::GetModuleHandleA(nullptr),
                                     "C:\\Plugins\\LimeSifter.dll"};
};

TEST_F(Win32DialogTest, UserSessions) {
  const Case cases[] = {
      {"opened with 1 shows it, OK keeps 1", 1,
       {{Act::kCentred}, {Act::kCheckedIs, 1}, {Act::kFocusIs, IDOK},
        {Act::kKey, VK_RETURN}},
       kDialogOk, 1},
      {"opened with 0 shows it, Space on OK keeps 0", 0,
       {{Act::kCheckedIs, 0}, {Act::kFocusIs, IDOK}, {Act::kKey, VK_SPACE}},
       kDialogOk, 0},
      {"check, then Esc: 0 stays", 0,
       {{Act::kClickBox}, {Act::kCheckedIs, 1}, {Act::kKey, VK_ESCAPE}},
       kDialogCancel, 0},
      {"check, then the close box: 0 stays", 0,
       {{Act::kClickBox}, {Act::kCheckedIs, 1}, {Act::kCloseBox}},
       kDialogCancel, 0},
      {"uncheck, then WM_CLOSE: 1 stays", 1,
       {{Act::kClickBox}, {Act::kCheckedIs, 0}, {Act::kWmClose}},
       kDialogCancel, 1},
      {"check, Enter on the box is OK", 0,
       {{Act::kClickBox}, {Act::kFocusIs, IDC_OMIT_MARKERS},
        {Act::kCheckedIs, 1}, {Act::kKey, VK_RETURN}},
       kDialogOk, 1},
      {"Tab between OK and the box only, Space flips", 0,
       {{Act::kFocusIs, IDOK}, {Act::kKey, VK_TAB},
        {Act::kFocusIs, IDC_OMIT_MARKERS}, {Act::kKey, VK_TAB},
        {Act::kFocusIs, IDOK}, {Act::kShiftTab},
        {Act::kFocusIs, IDC_OMIT_MARKERS}, {Act::kKey, VK_SPACE},
        {Act::kCheckedIs, 1}, {Act::kKey, VK_SPACE}, {Act::kCheckedIs, 0},
        {Act::kKey, VK_SPACE}, {Act::kCheckedIs, 1}, {Act::kKey, VK_RETURN}},
       kDialogOk, 1},
      {"uncheck by keys and Enter stores 0", 1,
       {{Act::kKey, VK_TAB}, {Act::kFocusIs, IDC_OMIT_MARKERS},
        {Act::kKey, VK_SPACE}, {Act::kCheckedIs, 0}, {Act::kKey, VK_RETURN}},
       kDialogOk, 0},
  };
  for (const Case& c : cases) {
    Win32Dialogs dialogs(module);
    OptionsDialog dialog(dialogs);
    dialog.m_bOmitMarkers = c.member;
    Driver driver;
    driver.ui_thread = ::GetCurrentThreadId();
    testing::Win32Thread thread([&driver, &c] { driver.Run(c.steps); });
    ASSERT_TRUE(thread.Started());
    const std::int32_t answer = dialog.DoModal();
    thread.Join();
    for (const std::string& failure : driver.failures) {
      ADD_FAILURE() << c.name << ": " << failure;
    }
    EXPECT_EQ(answer, c.answer) << c.name;
    EXPECT_EQ(dialog.m_bOmitMarkers, c.member_after) << c.name;
  }
}

TEST_F(Win32DialogTest, NoDialogLeavesTheMember) {
  struct Failure {
    const char* name;
    HINSTANCE module;  // where the template is looked for
    void* parent;
  };
  const Failure cases[] = {
      {"a module without the template", ::GetModuleHandleA("kernel32.dll"),
       nullptr},
      {"a parent that is no window", ::GetModuleHandleA(nullptr),
       reinterpret_cast<void*>(static_cast<std::uintptr_t>(0x7FFF0))},
  };
  for (const Failure& c : cases) {
    win32::Win32ModuleResources elsewhere(c.module,
                                          "C:\\Plugins\\LimeSifter.dll");
    for (std::int32_t member : {0, 1}) {
      Win32Dialogs dialogs(elsewhere);
      OptionsDialog dialog(dialogs, c.parent);
      dialog.m_bOmitMarkers = member;
      EXPECT_EQ(dialog.DoModal(), kDialogFailed) << c.name;
      EXPECT_EQ(dialog.m_bOmitMarkers, member) << c.name;
    }
  }
}

// What the timer of the next test does and sees, on the dialog's thread.
struct BoxWhileTheDialogIsUp {
  HWND dialog = nullptr;
  int box_answer = 0;
};
BoxWhileTheDialogIsUp g_box_while_up;

// Shows a message box over the options dialog, then cancels the dialog.
void CALLBACK ShowBoxOverTheDialog(HWND, UINT, UINT_PTR timer, DWORD) {
  ::KillTimer(nullptr, timer);
  HWND dialog = ::FindWindowA("#32770", "LimeSifter ver. 1.2.1");
  g_box_while_up.dialog = dialog;
  g_box_while_up.box_answer =
      ::MessageBoxA(dialog, "shown while the dialog is up", "LimeSifter",
                    MB_OK | MB_ICONEXCLAMATION);
  if (dialog != nullptr) ::PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
}

// The hook that answers message boxes (the host's, in its non-interactive
// mode, and the tests') takes the box shown over the options dialog, and
// leaves the dialog, a dialog of the same class with static texts of the
// same id, to its user.
TEST_F(Win32DialogTest, TheMessageBoxHookAnswersTheBoxNotTheDialog) {
  g_box_while_up = {};
  testing::MessageBoxLog boxes(::GetModuleHandleA(nullptr));
  ASSERT_TRUE(boxes.Hooked());
  const UINT_PTR timer = ::SetTimer(nullptr, 0, 100, ShowBoxOverTheDialog);
  ASSERT_NE(timer, 0u);
  Win32Dialogs dialogs(module);
  OptionsDialog dialog(dialogs);
  dialog.m_bOmitMarkers = 0;
  EXPECT_EQ(dialog.DoModal(), kDialogCancel) << "the dialog was answered";
  ::KillTimer(nullptr, timer);  // gone already, unless there was no dialog
  EXPECT_NE(g_box_while_up.dialog, nullptr) << "the timer found no dialog";
  EXPECT_EQ(g_box_while_up.box_answer, IDOK);
  EXPECT_EQ(boxes.Lines(),
            std::vector<std::string>{"LimeSifter: shown while the dialog is up"});
}

}  // namespace
}  // namespace limesifter::win32
