/*
 * Lays out JSON from runs of tokens and from single brackets and commas, which share one depth and
 * one just-opened flag, so the two can be mixed in one document. Output gathers in a buffer that
 * goes to the sink whenever it reaches 64 KiB. Finish has to come last, since destroying the
 * printer does not hand on what is left.
 */
#include "standin/standin_json_print.h"

namespace limesifter::standin {
namespace {

constexpr std::size_t kFlushAt = 64 * 1024;

// Used for numbers and literals only; a string may contain these characters and ends at its quote.
bool EndsToken(char c) {
  return c == ',' || c == ':' || c == ']' || c == '}' || c == ' ' ||
         c == '\n' || c == '\r' || c == '\t';
}

// Just past the closing quote of the string token that starts at `begin`.
std::size_t StringEnd(std::string_view text, std::size_t begin) {
  // A backslash takes the next character with it, so the inner quote of "a\"b" does not end the
  // token.
  std::size_t at = begin + 1;
  while (at < text.size() && text[at] != '"') at += text[at] == '\\' ? 2 : 1;
  return at < text.size() ? at + 1 : text.size();  // not valid JSON: the rest
}

}  // namespace

JsonPrinter::JsonPrinter(ByteSink& out) : out_(out) {
  // The extra room lets a short piece cross the flush mark without the buffer being reallocated.
  buffer_.reserve(kFlushAt + 1024);
}

void JsonPrinter::Tokens(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    switch (c) {
      case ' ': case '\n': case '\r': case '\t':
        ++i;
        break;
      case '{': case '[':
        Open(c);
        ++i;
        break;
      case '}': case ']':
        Close(c);
        ++i;
        break;
      case ',':
        Comma();
        ++i;
        break;
      case ':':
        Put(": ");
        ++i;
        break;
      default: {
        std::size_t end = i + 1;
        if (c == '"') {
          end = StringEnd(text, i);
        } else {
          while (end < text.size() && !EndsToken(text[end])) ++end;
        }
        BeforeValue();
        Put(text.substr(i, end - i));
        i = end;
      }
    }
  }
}

void JsonPrinter::Open(char bracket) {
  BeforeValue();
  Put(bracket);
  ++depth_;
  just_opened_ = true;
}

void JsonPrinter::Close(char bracket) {
  // Lowered before NewLine, so that the bracket lines up with the line that opened its container.
  --depth_;
  if (just_opened_) {
    just_opened_ = false;
  } else {
    NewLine();
  }
  Put(bracket);
}

void JsonPrinter::Comma() {
  Put(',');
  NewLine();
}

void JsonPrinter::Finish() {
  Put('\n');
  Flush();
}

void JsonPrinter::BeforeValue() {
  // Only the first item after a bracket needs a new line here; Comma has already begun the line
  // for later ones.
  if (!just_opened_) return;
  just_opened_ = false;
  NewLine();
}

void JsonPrinter::NewLine() {
  Put('\n');
  if (depth_ > 0) buffer_.append(static_cast<std::size_t>(depth_) * 2, ' ');
}

void JsonPrinter::Put(char c) {
  buffer_ += c;
  if (buffer_.size() >= kFlushAt) Flush();
}

void JsonPrinter::Put(std::string_view text) {
  buffer_.append(text.data(), text.size());
  if (buffer_.size() >= kFlushAt) Flush();
}

void JsonPrinter::Flush() {
  if (buffer_.empty()) return;
  out_.Write(buffer_.data(), buffer_.size());
  buffer_.clear();
}

}  // namespace limesifter::standin
