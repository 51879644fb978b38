#include "platform/win32/win32_message_box.h"

#include "platform/win32/windows_api.h"
#include "plugin/plugin_app.h"
#include "resources/resource_ids.h"

namespace limesifter::win32 {

void Win32MessageBox::ShowMessageBox(const std::string& caption,
                                     const std::string& text) {
  HWND owner = nullptr;
  if (HWND active = ::GetActiveWindow()) owner = ::GetLastActivePopup(active);
  ::MessageBoxA(owner, text.c_str(), caption.c_str(),
                MB_OK | MB_ICONEXCLAMATION);
}

void* Win32MessageBox::LoadCommandIcon(bool standard_size) {
  HINSTANCE instance =
      static_cast<HINSTANCE>(PluginApp::Instance().InstanceHandle());
  if (standard_size) return ::LoadIconA(instance, MAKEINTRESOURCEA(IDI_COMMAND));
  return ::LoadImageA(instance, MAKEINTRESOURCEA(IDI_COMMAND), IMAGE_ICON, 16,
                      16, LR_DEFAULTCOLOR);
}

}  // namespace limesifter::win32
