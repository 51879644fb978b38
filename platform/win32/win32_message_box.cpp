/*
 * Shows a modal exclamation box with an OK button and returns once the user has closed it.
 */
#include "platform/win32/win32_message_box.h"

#include "platform/win32/windows_api.h"

namespace limesifter::win32 {

void Win32MessageBox::ShowMessageBox(const std::string& caption,
                                     const std::string& text) {
  HWND owner = nullptr;
  // GetActiveWindow sees only the calling thread's windows; without one the box has no owner.
  if (HWND active = ::GetActiveWindow()) owner = ::GetLastActivePopup(active);
  ::MessageBoxA(owner, text.c_str(), caption.c_str(),
                MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace limesifter::win32
