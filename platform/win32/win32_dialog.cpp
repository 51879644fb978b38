#include "platform/win32/win32_dialog.h"

#include "platform/win32/windows_api.h"
#include "resources/resource_ids.h"

namespace limesifter::win32 {
namespace {

// The box's state, in at WM_INITDIALOG and out at OK.
struct Exchange {
  bool checked = false;
};

// The template has no centring style: the dialog goes to the middle of the
// work area of its monitor.
void CentreOnWorkArea(HWND dialog) {
  RECT window{};
  if (!::GetWindowRect(dialog, &window)) return;
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  RECT area{};
  if (::GetMonitorInfoA(::MonitorFromWindow(dialog, MONITOR_DEFAULTTOPRIMARY),
                        &monitor)) {
    area = monitor.rcWork;
  } else if (!::SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0)) {
    return;
  }
  const LONG width = window.right - window.left;
  const LONG height = window.bottom - window.top;
  LONG x = area.left + (area.right - area.left - width) / 2;
  LONG y = area.top + (area.bottom - area.top - height) / 2;
  // A dialog larger than the area keeps its caption on the screen.
  if (x < area.left) x = area.left;
  if (y < area.top) y = area.top;
  ::SetWindowPos(dialog, nullptr, x, y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR CALLBACK OptionsDialogProc(HWND dialog, UINT message, WPARAM wparam,
                                   LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: {
      ::SetWindowLongPtrA(dialog, DWLP_USER, lparam);
      const auto* exchange = reinterpret_cast<const Exchange*>(lparam);
      ::CheckDlgButton(dialog, IDC_OMIT_MARKERS,
                       exchange->checked ? BST_CHECKED : BST_UNCHECKED);
      CentreOnWorkArea(dialog);
      return TRUE;  // the focus goes to the first tab stop: OK
    }
    case WM_COMMAND: {
      auto* exchange = reinterpret_cast<Exchange*>(
          ::GetWindowLongPtrA(dialog, DWLP_USER));
      switch (LOWORD(wparam)) {
        case IDOK:
          if (exchange == nullptr) break;
          exchange->checked =
              ::IsDlgButtonChecked(dialog, IDC_OMIT_MARKERS) == BST_CHECKED;
          ::EndDialog(dialog, IDOK);
          return TRUE;
        case IDCANCEL:  // Esc, the close box, the system menu's Close
          ::EndDialog(dialog, IDCANCEL);
          return TRUE;
        default:
          break;
      }
      break;
    }
    default:
      break;
  }
  return FALSE;
}

}  // namespace

DialogOutcome Win32Dialogs::RunOptionsDialog(void* parent, bool checked) {
  Exchange exchange;
  exchange.checked = checked;
  const INT_PTR result = ::DialogBoxParamA(
      static_cast<HINSTANCE>(module_.InstanceHandle()),
      MAKEINTRESOURCEA(IDD_OPTIONS), static_cast<HWND>(parent),
      OptionsDialogProc, reinterpret_cast<LPARAM>(&exchange));
  DialogOutcome outcome;  // kDialogFailed: -1, or 0 for a parent that is not a window
  if (result == IDOK) {
    outcome.result = kDialogOk;
    outcome.checked = exchange.checked;
  } else if (result == IDCANCEL) {
    outcome.result = kDialogCancel;
  }
  return outcome;
}

}  // namespace limesifter::win32
