/*
 * Sets up the Windows host process and turns its command line into UTF-8. When
 * LIMESIFTER_HOST_NONINTERACTIVE is exactly "1", PrepareHost installs a hook on the calling thread
 * that copies a message box's title and text to standard error and presses OK, so that a run need
 * not wait for a user. Call it before printing, on the thread that will show the boxes.
 */
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/host_platform.h"
#include "host/host_text.h"

namespace limesifter::host {
namespace {

std::string Utf8FromWide(const wchar_t* wide) {
  // With length -1 the count includes the terminating zero, so "ab" gives n = 3 and a string of 2
  // bytes; failure (0) and an empty argument (1) both give an empty string.
  int n = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr,
                              nullptr);
  std::string utf8(static_cast<std::size_t>(n > 0 ? n - 1 : 0), '\0');
  if (n > 1) {
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, utf8.data(), n, nullptr,
                        nullptr);
  }
  return utf8;
}

HHOOK g_hook = nullptr;

std::string WindowText(HWND window) {
  char text[4096];
  int n = GetWindowTextA(window, text, sizeof text);
  return FromPluginText(std::string(text, n > 0 ? n : 0));
}

// A message box is a dialog whose text is the static control 0xFFFF.
LRESULT CALLBACK RecordMessageBoxes(int code, WPARAM wparam, LPARAM lparam) {
  if (code == HCBT_ACTIVATE) {
    HWND window = reinterpret_cast<HWND>(wparam);
    char class_name[16] = {};
    GetClassNameA(window, class_name, sizeof class_name);
    HWND text = GetDlgItem(window, 0xFFFF);
    if (std::strcmp(class_name, "#32770") == 0 && text != nullptr) {
      std::string line = WindowText(window) + ": " + WindowText(text) + "\n";
      std::fwrite(line.data(), 1, line.size(), stderr);
      std::fflush(stderr);
      // Posted rather than sent, so the click waits in the queue until the box's own message loop
      // runs.
      PostMessageA(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    }
  }
  return CallNextHookEx(g_hook, code, wparam, lparam);
}

}  // namespace

std::vector<std::string> Utf8Arguments(int, char**) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> args;
  for (int i = 0; i < count; ++i) args.push_back(Utf8FromWide(wide[i]));
  // The array and its strings are one allocation, released by this single call.
  LocalFree(wide);
  return args;
}

void PrepareHost() {
  // UTF-8 bytes and "\n" go out as they are.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  const char* mode = std::getenv("LIMESIFTER_HOST_NONINTERACTIVE");
  if (mode != nullptr && std::strcmp(mode, "1") == 0) {
    // The plug-in shows its boxes on this thread.
    g_hook = SetWindowsHookExA(WH_CBT, RecordMessageBoxes, nullptr,
                               GetCurrentThreadId());
  }
}

}  // namespace limesifter::host
