#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <shellapi.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "host/host_platform.h"
#include "host/host_text.h"
#include "platform/win32/win32_registry.h"

namespace limesifter::host {
namespace {

std::string Utf8FromWide(const wchar_t* wide) {
  int n = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr,
                              nullptr);
  std::string utf8(static_cast<std::size_t>(n > 0 ? n - 1 : 0), '\0');
  if (n > 1) {
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, utf8.data(), n, nullptr,
                        nullptr);
  }
  return utf8;
}

std::string WindowText(HWND window) {
  char text[4096];
  int n = GetWindowTextA(window, text, sizeof text);
  return FromPluginText(std::string(text, n > 0 ? n : 0));
}

// A message box is a visible dialog whose text is the static control 0xFFFF.
BOOL CALLBACK FindMessageBox(HWND window, LPARAM found) {
  char class_name[16] = {};
  GetClassNameA(window, class_name, sizeof class_name);
  if (std::strcmp(class_name, "#32770") == 0 && IsWindowVisible(window) &&
      GetDlgItem(window, 0xFFFF) != nullptr) {
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
  }
  return TRUE;
}

// Watches the thread that the plug-in shows its boxes on, writes each box as
// "caption: text" and closes it with OK. It looks for the boxes rather than
// waiting for their activation, which another program's window may take.
void RecordMessageBoxes(DWORD thread, const std::atomic<bool>* stop) {
  while (!*stop) {
    HWND box = nullptr;
    EnumThreadWindows(thread, FindMessageBox, reinterpret_cast<LPARAM>(&box));
    if (box == nullptr) {
      Sleep(5);
      continue;
    }
    std::string line =
        WindowText(box) + ": " + WindowText(GetDlgItem(box, 0xFFFF)) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    // The next box may get the same handle: wait for this one to go.
    while (!*stop && IsWindow(box) && IsWindowVisible(box)) Sleep(5);
  }
}

// The watcher ends before the process does, so that no thread is cut off
// inside a window call while the process exits.
struct MessageBoxWatcher {
  std::atomic<bool> stop{false};
  std::thread thread;
  ~MessageBoxWatcher() {
    if (!thread.joinable()) return;
    stop = true;
    thread.join();
  }
};
MessageBoxWatcher message_box_watcher;

}  // namespace

std::vector<std::string> Utf8Arguments(int, char**) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> args;
  for (int i = 0; i < count; ++i) args.push_back(Utf8FromWide(wide[i]));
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
    message_box_watcher.thread = std::thread(
        RecordMessageBoxes, GetCurrentThreadId(), &message_box_watcher.stop);
  }
}

std::unique_ptr<Registry> OpenProfileStore(std::string* where) {
  *where = "the registry (HKEY_CURRENT_USER)";
  return std::make_unique<win32::Win32Registry>();
}

// The dialog is a window of its own: there is always a desktop for it.
bool DialogCanBeShown(std::string*) { return true; }

const HostDescription& ThisHost() {
  static const HostDescription host{
      "LimeSifter.dll",
      "with LoadLibraryA and finds its exports by their decorated names "
      "(_PLG_ExecuteCommand@4 and so on)",
      "UTF-8 arguments reach the plug-in in the ANSI code page (932)",
      "in message boxes; with LIMESIFTER_HOST_NONINTERACTIVE=1 each box is "
      "written to standard error as a line \"LimeSifter: <text>\" and closed "
      "with OK",
      "as a modal window of its own.",
      "the registry under HKEY_CURRENT_USER (Wine's registry under Wine)",
      "  LIMESIFTER_PLUGIN               the plug-in module to load\n"
      "  LIMESIFTER_HOST_NONINTERACTIVE  1: message boxes to standard error,\n"
      "                                  each closed with OK\n"
      "  TMP                             where temporary documents are made\n"};
  return host;
}

}  // namespace limesifter::host
