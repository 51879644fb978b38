/*
 * Converts caption and text from code page 932 to UTF-8, asks the process's observer, if one is
 * exported, for a prefix, and writes prefix and message to standard error in a single call.
 */
#include "platform/posix/terminal_message_box.h"

#include <dlfcn.h>

#include <cstdio>

#include "core/text/cp932.h"

namespace limesifter::posix {
namespace {

MessageObserver HostObserver() {
  // Looked up once, at the first message, and kept even when null, so a function that becomes
  // visible later goes unnoticed.
  static const auto observer = reinterpret_cast<MessageObserver>(
      dlsym(RTLD_DEFAULT, kMessageObserverSymbol));
  return observer;
}

}  // namespace

void TerminalMessageBox::ShowMessageBox(const std::string& caption,
                                        const std::string& text) {
  const std::string utf8_caption = Cp932ToUtf8Lossy(caption);
  const std::string utf8_text = Cp932ToUtf8Lossy(text);
  std::string line;
  if (MessageObserver observer = HostObserver()) {
    const char* prefix = observer(utf8_caption.c_str(), utf8_text.c_str());
    if (prefix != nullptr) line = prefix;
  }
  line += utf8_caption + ": " + utf8_text + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace limesifter::posix
