// A validating JSON reader that never recurses: it walks a text one token at
// a time, and a value of unknown shape is checked to its end by counting
// brackets, not by calling itself. What it accepts is what nlohmann_json
// accepts (UTF-8 checked byte by byte, escapes and surrogate pairs checked,
// numbers beyond a double refused), except that brackets nested deeper than
// kMaxJsonDepth are refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace limesifter::standin {

// Brackets ('[' and '{') nested deeper than this anywhere make a text no
// document. The outermost object counts as 1.
constexpr int kMaxJsonDepth = 512;

class JsonScanner {
 public:
  explicit JsonScanner(std::string_view text, std::size_t start = 0)
      : text_(text), pos_(start) {}

  std::size_t position() const { return pos_; }
  std::string_view text() const { return text_; }
  // Why scanning stopped; empty while nothing failed.
  const std::string& error() const { return error_; }

  // Skips blanks; the next byte, or '\0' at the end of the text.
  char Peek() {
    while (pos_ < text_.size() && IsBlank(text_[pos_])) ++pos_;
    return pos_ < text_.size() ? text_[pos_] : '\0';
  }
  // Skips blanks and takes `c` when it comes next.
  bool Take(char c) {
    if (Peek() != c || pos_ >= text_.size()) return false;
    ++pos_;
    return true;
  }
  // Skips blanks and takes `c`, failing (with `what` in the reason) when
  // something else comes next.
  bool Expect(char c, const char* what);
  // Skips blanks; true when nothing else follows.
  bool AtEnd();

  // A string token; `raw` is its text, quotes included.
  bool String(std::string_view* raw);
  // A whole value of any kind; `depth` is the number of brackets open
  // around it. `raw` is its text.
  bool Value(int depth, std::string_view* raw);

  // Records why scanning failed (the first reason only); false.
  bool Fail(const std::string& why);

 private:
  static bool IsBlank(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
  }
  bool Scalar(std::string_view* raw);
  bool StringBody();
  bool Escape();
  bool Number();
  bool Literal(std::string_view word);

  std::string_view text_;
  std::size_t pos_;
  std::string error_;
};

// The text without the blanks between its tokens (strings are kept as they
// are); one blank stays between two tokens that would run together (`1 2`,
// `true false`), so that what was JSON stays the same JSON and what was not
// stays no JSON.
void RemoveBlanks(std::string* text);

// The characters a valid string token stands for, escapes decoded.
std::string DecodeString(std::string_view raw);
// Whether a valid string token stands for `plain`.
bool StringIs(std::string_view raw, std::string_view plain);
// Whether `raw` is a number token without fraction or exponent that fits
// 64 bits; its value then goes to `value`.
bool IntegerValue(std::string_view raw, std::int64_t* value);
// Whether `raw` is such a token within [low, high].
bool IntegerWithin(std::string_view raw, std::int64_t low, std::int64_t high,
                   std::int64_t* value);

}  // namespace limesifter::standin
