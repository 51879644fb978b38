// Writes JSON indented by two blanks, as the stand-in's files are: from
// pieces of already valid JSON text (re-indented, tokens kept as written)
// and from brackets and commas given one at a time, so that a document can be
// put together from parts of the texts it was read from without building a
// tree. The layout is nlohmann_json's dump(2): every member and element on a
// line of its own, "name": value, empty containers as {} and [].
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace limesifter::standin {

// Where written bytes go.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void Write(const char* data, std::size_t size) = 0;
};

// Collects everything in a string.
class StringSink final : public ByteSink {
 public:
  void Write(const char* data, std::size_t size) override {
    text.append(data, size);
  }
  std::string text;
};

class JsonPrinter {
 public:
  explicit JsonPrinter(ByteSink& out);
  JsonPrinter(const JsonPrinter&) = delete;
  JsonPrinter& operator=(const JsonPrinter&) = delete;

  // Complete tokens of valid JSON text; the piece may begin and end between
  // any two tokens (a member name and its ':', an opening bracket, ...).
  void Tokens(std::string_view text);
  void Open(char bracket);   // '{' or '['
  void Close(char bracket);  // '}' or ']'
  void Comma();
  // Ends the text with a newline and hands on what is still buffered.
  void Finish();

 private:
  void BeforeValue();
  void NewLine();
  void Put(char c);
  void Put(std::string_view text);
  void Flush();

  ByteSink& out_;
  std::string buffer_;
  int depth_ = 0;
  // An opening bracket was written and its line not yet ended: an empty
  // container closes on the same line.
  bool just_opened_ = false;
};

}  // namespace limesifter::standin
