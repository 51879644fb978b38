#include "standin/standin_json.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "standin/standin_json_read.h"

namespace limesifter::standin {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Takes any value and keeps nothing.
struct Checks {
  bool Open(bool, std::size_t) { return true; }
  bool Close(bool, std::size_t) { return true; }
  bool Name(std::string_view, std::size_t) { return true; }
  bool Value(json::Scalar, std::string_view, std::size_t) { return true; }
};

// The one string of a text.
struct OneString : Checks {
  bool Open(bool, std::size_t) { return false; }
  bool Value(json::Scalar kind, std::string_view value, std::size_t) {
    if (kind != json::Scalar::kString) return false;
    text.assign(value.data(), value.size());
    return true;
  }
  std::string text;
};

// The members at the top of one object, each as its name and the text from
// its value's first byte to its last.
class Members : public Checks {
 public:
  Members(std::string_view object, MemberVisitor& visitor)
      : object_(object), visitor_(visitor) {}

  bool Open(bool, std::size_t at) {
    if (++depth_ == 2) begin_ = at;
    return true;
  }
  bool Close(bool, std::size_t end) {
    if (--depth_ == 1) Emit(end);
    return true;
  }
  bool Name(std::string_view name, std::size_t end) {
    if (depth_ != 1) return true;
    name_.assign(name.data(), name.size());
    // The value begins after the colon and the blanks around it.
    begin_ = end;
    while (begin_ < object_.size() &&
           (IsBlank(object_[begin_]) || object_[begin_] == ':')) {
      ++begin_;
    }
    return true;
  }
  bool Value(json::Scalar, std::string_view, std::size_t end) {
    if (depth_ == 1) Emit(end);
    return true;
  }

 private:
  void Emit(std::size_t end) {
    visitor_.Member(name_, object_.substr(begin_, end - begin_));
  }

  std::string_view object_;
  MemberVisitor& visitor_;
  int depth_ = 0;
  std::string name_;
  std::size_t begin_ = 0;
};

}  // namespace

bool IsJson(std::string_view text, int depth, std::string* why) {
  Checks checks;
  std::string error;
  if (json::ReadView(text, depth, checks, &error)) return true;
  if (why) *why = error;
  return false;
}

bool WithinDouble(std::string_view number) {
  // Fewer than 309 digits and no exponent: below 10^308. (Most numbers are
  // short, and looked at byte by byte sooner than searched.)
  if (number.size() < 309) {
    bool exponent = false;
    for (char c : number) exponent |= (c | 0x20) == 'e';
    if (!exponent) return true;
  }
  const char* p = number.data();
  const char* end = p + number.size();
  double value = 0;
  if (std::from_chars(p, end, value).ec != std::errc::result_out_of_range) {
    return true;
  }
  // Out of range is too large or too small: the power of ten of the first
  // significant digit says which.
  if (p < end && *p == '-') ++p;
  const char* digits = p;
  while (p < end && IsDigit(*p)) ++p;
  long magnitude = static_cast<long>(p - digits) - 1;
  if (*digits == '0' && p < end && *p == '.') {
    const char* first = ++p;
    while (p < end && *p == '0') ++p;
    magnitude = -static_cast<long>(p - first) - 1;
  }
  while (p < end && *p != 'e' && *p != 'E') ++p;
  long exponent = 0;
  bool negative = false;
  if (p < end) {
    ++p;
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    for (; p < end && IsDigit(*p); ++p) {
      if (exponent < 1000000) exponent = exponent * 10 + (*p - '0');
    }
  }
  return magnitude + (negative ? -exponent : exponent) < 0;
}

std::optional<std::int64_t> JsonInteger(std::string_view number) {
  std::int64_t value = 0;
  const char* end = number.data() + number.size();
  auto [stop, error] = std::from_chars(number.data(), end, value);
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
  return std::move(one.text);
}

std::string QuotedJson(std::string_view utf8) {
  std::string out = "\"";
  for (char c : utf8) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x",
                        static_cast<unsigned>(static_cast<unsigned char>(c)));
          out += escape;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

void VisitMembers(std::string_view object, MemberVisitor& visitor) {
  Members members(object, visitor);
  std::string error;
  json::ReadAgain(object, members, &error);
}

void RemoveBlanks(std::string* text_in) {
  std::string& text = *text_in;
  char* bytes = text.data();
  const std::size_t size = text.size();
  auto runs_on = [](char c) {  // a byte of a number or a word
    return !IsBlank(c) && c != '"' && c != ',' && c != ':' && c != '[' &&
           c != ']' && c != '{' && c != '}';
  };
  std::size_t out = 0;
  for (std::size_t in = 0; in < size;) {
    const char c = bytes[in];
    if (IsBlank(c)) {
      while (in < size && IsBlank(bytes[in])) ++in;
      if (out > 0 && in < size && runs_on(bytes[out - 1]) &&
          runs_on(bytes[in])) {
        bytes[out++] = ' ';
      }
      continue;
    }
    if (c != '"') {
      bytes[out++] = bytes[in++];
      continue;
    }
    // A string, to its closing quote (one after an even run of backslashes),
    // moved as one piece.
    const std::size_t begin = in++;
    for (;;) {
      const void* quote = std::memchr(bytes + in, '"', size - in);
      if (!quote) {
        in = size;
        break;
      }
      const auto at =
          static_cast<std::size_t>(static_cast<const char*>(quote) - bytes);
      std::size_t backslashes = 0;
      while (at - backslashes > begin + 1 && bytes[at - backslashes - 1] == '\\') {
        ++backslashes;
      }
      in = at + 1;
      if (backslashes % 2 == 0) break;
    }
    std::memmove(bytes + out, bytes + begin, in - begin);
    out += in - begin;
  }
  text.resize(out);
}

}  // namespace limesifter::standin
