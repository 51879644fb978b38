// Shows the options dialog (on this terminal, or on Windows' desktop) and
// tells how it ended.
//
//   dialog_probe MEMBER [ANSWER_FILE] [--catch-term] [--close-after MS]
//
// MEMBER goes into m_bOmitMarkers before DoModal. Afterwards
// "answer=A member=M" is printed, and written to ANSWER_FILE when given
// (ANSWER_FILE.pid holds the process id while the dialog runs).
// --catch-term (native): SIGTERM runs a handler of the program's own, which
// prints "caught=15" when the dialog has returned.
// --close-after MS (Windows): the dialog gets WM_CLOSE after MS
// milliseconds, time enough to take a picture of it.
#ifdef _WIN32
#include "platform/win32/win32_dialog.h"
#include "platform/win32/win32_module_resources.h"
#include "platform/win32/windows_api.h"
#else
#include <unistd.h>

#include "platform/posix/posix_module_resources.h"
#include "platform/posix/terminal_dialog.h"
#endif

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "profile/options_dialog.h"

namespace {

volatile std::sig_atomic_t g_caught = 0;
extern "C" void Catch(int signal) { g_caught = signal; }

#ifdef _WIN32
void CALLBACK CloseDialog(HWND, UINT, UINT_PTR, DWORD) {
  if (HWND dialog = ::FindWindowA("#32770", "LimeSifter ver. 1.2.1")) {
    ::PostMessageA(dialog, WM_CLOSE, 0, 0);
  }
}
#endif

bool WriteFile(const std::string& path, const std::string& text) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (f == nullptr) return false;
  bool ok = std::fputs(text.c_str(), f) >= 0;
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: %s MEMBER [ANSWER_FILE] [--catch-term] "
                 "[--close-after MS]\n",
                 argv[0]);
    return 2;
  }
  std::string answer_file;
  int close_after = -1;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--catch-term") == 0) {
      std::signal(SIGTERM, Catch);
    } else if (std::strcmp(argv[i], "--close-after") == 0 && i + 1 < argc) {
      close_after = std::atoi(argv[++i]);
    } else {
      answer_file = argv[i];
    }
  }

#ifdef _WIN32
  // The program carries the module's resources.
  limesifter::win32::Win32ModuleResources module(::GetModuleHandleA(nullptr),
                                                 "LimeSifter.dll");
  limesifter::win32::Win32Dialogs dialogs(module);
  if (!answer_file.empty()) {
    WriteFile(answer_file + ".pid",
              std::to_string(::GetCurrentProcessId()) + "\n");
  }
  // A timer of this thread: the dialog's message loop runs it.
  UINT_PTR closer = 0;
  if (close_after >= 0) {
    closer = ::SetTimer(nullptr, 0, static_cast<UINT>(close_after), CloseDialog);
  }
#else
  (void)close_after;  // a terminal dialog is closed by its keys
  // No module file: no caption before what the dialog says on its own.
  limesifter::posix::PosixModuleResources module(nullptr, "");
  limesifter::posix::TerminalDialogs dialogs(module);
  if (!answer_file.empty()) {
    WriteFile(answer_file + ".pid", std::to_string(::getpid()) + "\n");
  }
#endif

  limesifter::OptionsDialog dialog(dialogs);
  dialog.m_bOmitMarkers = std::atoi(argv[1]);
  const int answer = dialog.DoModal();
#ifdef _WIN32
  if (closer != 0) ::KillTimer(nullptr, closer);
#endif

  std::string line = "answer=" + std::to_string(answer) +
                     " member=" + std::to_string(dialog.m_bOmitMarkers);
  if (g_caught != 0) line += " caught=" + std::to_string(g_caught);
  line += "\n";
  std::fputs(line.c_str(), stdout);
  if (!answer_file.empty() && !WriteFile(answer_file, line)) return 1;
  return 0;
}
