/*
 * Carries out small jobs on JSON text by running RapidJSON's reader over it with an events object
 * that gathers the answer. IsJson and CompactJson go through json::Read and can report why a text
 * was refused; JsonString and VisitMembers go through json::ReadAgain, whose parser stack begins
 * in a fixed buffer. An events method that answers false ends the reading, which is how a value of
 * the wrong kind is turned down. QuotedJson and CompactJson share one Writer type, so both escape
 * strings alike.
 */
#include "standin/standin_json.h"

#include <charconv>
#include <system_error>
#include <utility>

#include <rapidjson/writer.h>

#include "standin/standin_json_read.h"

namespace limesifter::standin {
namespace {

using json::Scalar;

// Takes any value and keeps nothing.
class Checks : public json::Events {
 public:
  bool Open(bool, std::size_t) override { return true; }
  bool Close(bool, std::size_t) override { return true; }
  bool Name(std::string_view, std::size_t) override { return true; }
  bool Value(Scalar, std::string_view, std::size_t) override { return true; }
};

// The one string of a text.
class OneString final : public Checks {
 public:
  // An array or object stops the read at its bracket, so JsonString gives nullopt for it.
  bool Open(bool, std::size_t) override { return false; }
  bool Value(Scalar kind, std::string_view value, std::size_t) override {
    if (kind != Scalar::kString) return false;
    // Copied, because the reader hands over decoded characters from its own stack, which it
    // reuses.
    text.assign(value.data(), value.size());
    return true;
  }
  std::string text;
};

// The members at the top of one object, each as its name and the text from
// its value's first byte to its last.
class Members final : public Checks {
 public:
  Members(std::string_view object, MemberVisitor& visitor)
      : object_(object), visitor_(visitor) {}

  bool Open(bool, std::size_t at) override {
    // Depth 1 is the object itself, so a bracket that brings the count to 2 begins a member's
    // value. Deeper brackets are part of that value's text.
    if (++depth_ == 2) begin_ = at;
    return true;
  }
  bool Close(bool, std::size_t end) override {
    // The container just closed was a member's value. The object's own closing bracket brings the
    // count to 0 and emits nothing.
    if (--depth_ == 1) Emit(end);
    return true;
  }
  bool Name(std::string_view name, std::size_t end) override {
    // Names inside a nested value must not replace name_, which is still needed when that value
    // closes.
    if (depth_ != 1) return true;
    name_.assign(name.data(), name.size());
    // The value begins after the colon and the blanks around it.
    begin_ = end;
    // In {"a" : [1]} the name ends at byte 4 and this stops at 7, the bracket. The array closes
    // with end 10, so Emit passes the 3 bytes [1].
    while (begin_ < object_.size() &&
           (json::IsBlank(object_[begin_]) || object_[begin_] == ':')) {
      ++begin_;
    }
    return true;
  }
  bool Value(Scalar, std::string_view, std::size_t end) override {
    if (depth_ == 1) Emit(end);
    return true;
  }

 private:
  void Emit(std::size_t end) {
    // The value is a view into the object's text, but the name is a view of name_, which the next
    // member overwrites.
    visitor_.Member(name_, object_.substr(begin_, end - begin_));
  }

  std::string_view object_;
  MemberVisitor& visitor_;
  int depth_ = 0;
  std::string name_;
  std::size_t begin_ = 0;
};

// RapidJSON's output stream into a string.
class StringOutput {
 public:
  using Ch = char;
  explicit StringOutput(std::string& text) : text_(text) {}
  void Put(char c) { text_ += c; }
  void Flush() {}

 private:
  std::string& text_;
};

using Writer = rapidjson::Writer<StringOutput, rapidjson::UTF8<>,
                                 rapidjson::UTF8<>, json::ThrowingAllocator>;

rapidjson::SizeType SizeOf(std::string_view text) {
  return static_cast<rapidjson::SizeType>(text.size());
}

// Writes what it reads, without blanks.
class Compact final : public json::Events {
 public:
  explicit Compact(std::string& out) : stream_(out), writer_(stream_, &heap_) {}

  bool Open(bool object, std::size_t) override {
    return object ? writer_.StartObject() : writer_.StartArray();
  }
  bool Close(bool object, std::size_t) override {
    return object ? writer_.EndObject() : writer_.EndArray();
  }
  bool Name(std::string_view name, std::size_t) override {
    return writer_.Key(name.data(), SizeOf(name));
  }
  bool Value(Scalar kind, std::string_view value, std::size_t) override {
    switch (kind) {
      case Scalar::kString:
        return writer_.String(value.data(), SizeOf(value));
      case Scalar::kNumber:
        // Passing the token through raw keeps its spelling: 1.50 stays 1.50 instead of being
        // printed anew from a double.
        return writer_.RawValue(value.data(), value.size(), rapidjson::kNumberType);
      case Scalar::kLiteral:
        break;
    }
    // Literals are null, true or false, so whatever is not null here is a Bool.
    if (value == "null") return writer_.Null();
    return writer_.Bool(value == "true");
  }

 private:
  // The writer keeps pointers to the allocator and the stream and frees its own stack through the
  // allocator, so both are declared before it and destroyed after it.
  json::ThrowingAllocator heap_;
  StringOutput stream_;
  Writer writer_;
};

}  // namespace

bool IsJson(std::string_view text, int depth, std::string* why) {
  Checks checks;
  std::string error;
  // Checks refuses nothing, so a failure comes from the reader's own rules and error has been
  // filled in.
  if (json::Read(text, 0, depth, checks, &error)) return true;
  if (why) *why = error;
  return false;
}

std::optional<std::int64_t> JsonInteger(std::string_view number) {
  std::int64_t value = 0;
  const char* end = number.data() + number.size();
  auto [stop, error] = std::from_chars(number.data(), end, value);
  // Comparing stop with end refuses a token used only in part: 12.5 stops at the point and 1e3 at
  // the e. A value beyond 64 bits, or an empty text, sets error instead.
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

std::optional<std::int64_t> IntegerWithin(std::string_view number,
                                          std::int64_t low, std::int64_t high) {
  std::optional<std::int64_t> value = JsonInteger(number);
  if (!value || *value < low || *value > high) return std::nullopt;
  return value;
}

std::optional<std::string> JsonString(std::string_view json) {
  OneString one;
  std::string error;
  if (!json::ReadAgain(json, one, &error)) return std::nullopt;
  // A member of a local is not moved on return by itself; without std::move the string would be
  // copied.
  return std::move(one.text);
}

std::string QuotedJson(std::string_view utf8) {
  std::string out;
  StringOutput stream(out);
  json::ThrowingAllocator heap;
  Writer writer(stream, &heap);
  writer.String(utf8.data(), SizeOf(utf8));
  return out;
}

std::optional<std::string> CompactJson(std::string_view text, std::string* why) {
  std::string out;
  Compact compact(out);
  std::string error;
  // Output is written while the text is read, so after a failure out holds only a beginning and is
  // dropped.
  if (json::Read(text, 0, 0, compact, &error)) return out;
  if (why) *why = error;
  return std::nullopt;
}

void VisitMembers(std::string_view object, MemberVisitor& visitor) {
  Members members(object, visitor);
  std::string error;
  // The result is not looked at, since the caller passes an object that has been read before.
  json::ReadAgain(object, members, &error);
}

}  // namespace limesifter::standin
