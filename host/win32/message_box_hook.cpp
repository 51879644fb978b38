#include "host/win32/message_box_hook.h"

#include <cstring>
#include <utility>

namespace limesifter::host {
namespace {

// The hook in place; the hook procedure has no argument of its own to find
// it by.
MessageBoxHook* g_hook = nullptr;

}  // namespace

MessageBoxHook::MessageBoxHook(HINSTANCE own_dialogs, Reader read,
                               Answer answer)
    : own_dialogs_(own_dialogs), read_(std::move(read)), answer_(answer) {
  if (g_hook != nullptr) return;
  hook_ = ::SetWindowsHookExA(WH_CALLWNDPROCRET, AfterWindowProcedure, nullptr,
                              ::GetCurrentThreadId());
  if (hook_ != nullptr) g_hook = this;
}

MessageBoxHook::~MessageBoxHook() {
  if (hook_ == nullptr) return;
  ::UnhookWindowsHookEx(hook_);
  g_hook = nullptr;
}

std::string MessageBoxHook::Caption(HWND box) {
  char text[4096];
  const int length = ::GetWindowTextA(box, text, sizeof text);
  return std::string(text, length > 0 ? length : 0);
}

// The box's text is its static control 0xFFFF, on Windows as under Wine.
std::string MessageBoxHook::Text(HWND box) {
  HWND text = ::GetDlgItem(box, 0xFFFF);
  return text != nullptr ? Caption(text) : std::string();
}

// Both are of the dialog class; only the instance they were made for tells
// them apart: the options dialog's is the module with its template, a box's
// is not (none, under Wine).
bool MessageBoxHook::IsMessageBox(HWND window) const {
  char class_name[16] = {};
  ::GetClassNameA(window, class_name, sizeof class_name);
  if (std::strcmp(class_name, "#32770") != 0) return false;
  const auto instance = reinterpret_cast<HINSTANCE>(
      ::GetWindowLongPtrA(window, GWLP_HINSTANCE));
  return own_dialogs_ == nullptr || instance != own_dialogs_;
}

LRESULT CALLBACK MessageBoxHook::AfterWindowProcedure(int code, WPARAM wparam,
                                                      LPARAM lparam) {
  const auto* call = reinterpret_cast<const CWPRETSTRUCT*>(lparam);
  if (code == HC_ACTION && g_hook != nullptr &&
      call->message == WM_INITDIALOG && g_hook->IsMessageBox(call->hwnd)) {
    HWND box = call->hwnd;
    try {
      if (g_hook->read_) g_hook->read_(box);
    } catch (...) {
      // Nothing may leave through the system's frames; the box still goes.
    }
    // OK as its button sends it, taken up by the box's own message loop.
    if (g_hook->answer_ == Answer::kPressOk) {
      ::PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                     reinterpret_cast<LPARAM>(::GetDlgItem(box, IDOK)));
    }
  }
  return ::CallNextHookEx(nullptr, code, wparam, lparam);
}

}  // namespace limesifter::host
