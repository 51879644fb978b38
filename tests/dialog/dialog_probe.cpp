// Shows the options dialog on this terminal and tells how it ended.
//
//   dialog_probe MEMBER [ANSWER_FILE] [--catch-term]
//
// MEMBER goes into m_bOmitMarkers before DoModal. Afterwards
// "answer=A member=M" is printed, and written to ANSWER_FILE when given
// (ANSWER_FILE.pid holds the process id while the dialog runs).
// --catch-term: SIGTERM runs a handler of the program's own, which prints
// "caught=15" when the dialog has returned.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/posix/terminal_dialog.h"
#include "profile/options_dialog.h"

namespace {

volatile std::sig_atomic_t g_caught = 0;
extern "C" void Catch(int signal) { g_caught = signal; }

bool WriteFile(const std::string& path, const std::string& text) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (f == nullptr) return false;
  bool ok = std::fputs(text.c_str(), f) >= 0;
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s MEMBER [ANSWER_FILE] [--catch-term]\n", argv[0]);
    return 2;
  }
  std::string answer_file;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--catch-term") == 0) {
      std::signal(SIGTERM, Catch);
    } else {
      answer_file = argv[i];
    }
  }
  if (!answer_file.empty()) {
    WriteFile(answer_file + ".pid", std::to_string(::getpid()) + "\n");
  }

  limesifter::posix::TerminalDialogs dialogs;
  limesifter::OptionsDialog dialog(dialogs);
  dialog.m_bOmitMarkers = std::atoi(argv[1]);
  const int answer = dialog.DoModal();

  std::string line = "answer=" + std::to_string(answer) +
                     " member=" + std::to_string(dialog.m_bOmitMarkers);
  if (g_caught != 0) line += " caught=" + std::to_string(g_caught);
  line += "\n";
  std::fputs(line.c_str(), stdout);
  if (!answer_file.empty() && !WriteFile(answer_file, line)) return 1;
  return 0;
}
