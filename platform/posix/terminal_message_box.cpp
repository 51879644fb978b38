#include "platform/posix/terminal_message_box.h"

#include <cstdio>

#include "core/text/cp932.h"

namespace limesifter::posix {

void TerminalMessageBox::ShowMessageBox(const std::string& caption,
                                        const std::string& text) {
  std::string line =
      Cp932ToUtf8Lossy(caption) + ": " + Cp932ToUtf8Lossy(text) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace limesifter::posix
