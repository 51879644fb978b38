#include "platform/posix/terminal_message_box.h"

#include <cstdio>

#include "platform/posix/cp932.h"
#include "platform/posix/native_icon.h"

namespace limesifter::posix {

void TerminalMessageBox::ShowMessageBox(const std::string& caption,
                                        const std::string& text) {
  std::string line =
      Cp932ToUtf8Lossy(caption) + ": " + Cp932ToUtf8Lossy(text) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

void* TerminalMessageBox::LoadCommandIcon(bool standard_size) {
  return const_cast<NativeIcon*>(CommandIcon(standard_size));
}

}  // namespace limesifter::posix
