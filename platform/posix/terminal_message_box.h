// Message boxes of the native build: one line "caption: text" on standard
// error, in UTF-8; returns at once.
//
// A host may watch them: when the process exports a C function named
// kMessageObserverSymbol (the command-line host does; other hosts do not),
// each message is handed to it, caption and text in UTF-8, before its line
// is written, and what it answers (null for nothing) goes before the line.
#pragma once

#include "core/ports/message_box.h"

namespace limesifter::posix {

constexpr char kMessageObserverSymbol[] = "limesifter_host_message";
using MessageObserver = const char* (*)(const char* caption, const char* text);

class TerminalMessageBox final : public MessageBoxes {
 public:
  void ShowMessageBox(const std::string& caption,
                      const std::string& text) override;
};

}  // namespace limesifter::posix
