// Message boxes answered on the thread that shows them, as a user answers
// them: a hook on that thread sees each box once its caption and text are
// set (as its dialog procedure returns from WM_INITDIALOG), hands it over to
// be read, and presses its OK button. Nothing runs beside the thread, so
// there is nothing to join or stop; the hook goes with the object.
//
// A message box is a dialog that the system makes from a template of its
// own; a dialog made from a template of `own_dialogs` (the options dialog of
// the module that holds its template) is none, and is left to the user.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace limesifter::host {

class MessageBoxHook {
 public:
  using Reader = std::function<void(HWND box)>;

  enum class Answer { kPressOk, kLeaveToTheUser };

  // Hooks the calling thread. One hook at a time: a second one, or a hook
  // that the system refuses, hooks nothing (Hooked() says so). With
  // kLeaveToTheUser each box is read and then waits for its user.
  MessageBoxHook(HINSTANCE own_dialogs, Reader read,
                 Answer answer = Answer::kPressOk);
  ~MessageBoxHook();
  MessageBoxHook(const MessageBoxHook&) = delete;
  MessageBoxHook& operator=(const MessageBoxHook&) = delete;

  bool Hooked() const { return hook_ != nullptr; }

  // A window's text in the ANSI code page: the caption of a box.
  static std::string Caption(HWND box);
  // What the box says.
  static std::string Text(HWND box);

 private:
  static LRESULT CALLBACK AfterWindowProcedure(int code, WPARAM wparam,
                                               LPARAM lparam);
  bool IsMessageBox(HWND window) const;

  HINSTANCE own_dialogs_;
  Reader read_;
  Answer answer_;
  HHOOK hook_ = nullptr;
};

}  // namespace limesifter::host
