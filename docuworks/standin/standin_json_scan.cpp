/*
 * Checks JSON text in place, without building a tree, and hands out tokens as raw views into it.
 * The scanner's methods share one position and one error: each success moves the position past
 * what was read, and the first failure sets the message, after which the caller is expected to
 * stop. Value walks whole nested values and leaves strings, numbers and words to Scalar. The free
 * functions at the end work on raw text; DecodeString relies on its token having passed the
 * scanner, which is why it does not check escapes again.
 */
#include "docuworks/standin/standin_json_scan.h"

#include <charconv>
#include <cstring>
#include <limits>
#include <system_error>

namespace limesifter::standin {
namespace {

bool IsBlankByte(char c) {
  return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

// What a byte means inside a string token.
enum ByteClass : unsigned char {
  kPlain,         // printable ASCII other than '"' and '\'
  kQuote,
  kBackslash,
  kControl,       // below 0x20: must be escaped
  kLead2,         // C2..DF: one continuation byte follows
  kLeadE0,        // E0: A0..BF, then one more
  kLead3,         // E1..EC, EE..EF: two continuation bytes
  kLeadED,        // ED: 80..9F (no surrogates), then one more
  kLeadF0,        // F0: 90..BF, then two more
  kLead4,         // F1..F3: three continuation bytes
  kLeadF4,        // F4: 80..8F (nothing beyond U+10FFFF), then two more
  kInvalid,       // 80..C1, F5..FF: never the start of a character
};

// Filled at compile time, so the scanning loop classifies a byte with one table lookup.
struct ByteClasses {
  unsigned char of[256];
  constexpr ByteClasses() : of() {
    for (int b = 0; b < 256; ++b) {
      // Bytes that match no branch keep this class. The order of the branches matters for ED,
      // which must be tested before the range E1..EF that contains it.
      unsigned char c = kInvalid;
      if (b < 0x20) c = kControl;
      else if (b == '"') c = kQuote;
      else if (b == '\\') c = kBackslash;
      else if (b < 0x80) c = kPlain;
      else if (b >= 0xC2 && b <= 0xDF) c = kLead2;
      else if (b == 0xE0) c = kLeadE0;
      else if (b == 0xED) c = kLeadED;
      else if (b >= 0xE1 && b <= 0xEF) c = kLead3;
      else if (b == 0xF0) c = kLeadF0;
      else if (b >= 0xF1 && b <= 0xF3) c = kLead4;
      else if (b == 0xF4) c = kLeadF4;
      of[b] = c;
    }
  }
};
constexpr ByteClasses kClasses;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Four hex digits at `p` (within `end`); -1 when they are not there.
long Hex4(const char* p, const char* end) {
  // Checked before any digit is read, so the loop stays inside the text. The largest result is
  // 0xFFFF, which leaves -1 free to mean failure.
  if (end - p < 4) return -1;
  long value = 0;
  for (int i = 0; i < 4; ++i) {
    int digit = HexDigit(p[i]);
    if (digit < 0) return -1;
    value = value * 16 + digit;
  }
  return value;
}

// True when any of the eight bytes is one the fast path must not pass over:
// below 0x20, '"', '\' or beyond ASCII. (A false alarm only sends the bytes
// through the careful loop.)
bool NeedsCare(std::uint64_t x) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
  // Taking 1 from a zero byte borrows and sets its high bit, and `~v` leaves out bytes whose high
  // bit was set already. XOR with a repeated character turns matching bytes into zero, so the same
  // test finds quotes and backslashes.
  auto has_zero = [](std::uint64_t v) { return (v - kOnes) & ~v & kHighs; };
  // The same trick with 0x20: 0x1F - 0x20 wraps to 0xFF and is flagged, while 'A' gives 0x21 and
  // is not.
  std::uint64_t below_space = (x - kOnes * 0x20) & ~x & kHighs;
  return (below_space | has_zero(x ^ (kOnes * '"')) |
          has_zero(x ^ (kOnes * '\\')) | (x & kHighs)) != 0;
}

void AppendUtf8(std::uint32_t code, std::string* out) {
  // Each branch puts the high bits in the lead byte and six bits in each byte after it. U+00E9
  // takes the second branch: 0xC0 | 3 is C3 and 0x80 | 0x29 is A9.
  if (code < 0x80) {
    *out += static_cast<char>(code);
  } else if (code < 0x800) {
    *out += static_cast<char>(0xC0 | (code >> 6));
    *out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    *out += static_cast<char>(0xE0 | (code >> 12));
    *out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    *out += static_cast<char>(0xF0 | (code >> 18));
    *out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    *out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

}  // namespace

bool JsonScanner::Expect(char c, const char* what) {
  if (Take(c)) return true;
  // Text that stops early gets a different message from text with a wrong byte.
  if (pos_ >= text_.size()) return Fail(std::string("cut short where ") + what + " belongs");
  return Fail(std::string("expected ") + what);
}

bool JsonScanner::AtEnd() {
  // Called for its side effect: blanks are passed over, so trailing ones still count as the end.
  Peek();
  return pos_ >= text_.size();
}

// The message takes the position at the time of the call, so pos_ must point at the trouble before
// this runs. Later failures do not replace the first message.
bool JsonScanner::Fail(const std::string& why) {
  if (error_.empty()) error_ = "at byte " + std::to_string(pos_) + ": " + why;
  return false;
}

bool JsonScanner::String(std::string_view* raw) {
  if (Peek() != '"') {
    return Fail(pos_ >= text_.size() ? "cut short where a string belongs"
                                     : "expected a string");
  }
  std::size_t begin = pos_++;
  if (!StringBody()) return false;
  // The view includes both quotes and leaves escapes as written, the form that StringIs and
  // DecodeString expect.
  if (raw) *raw = text_.substr(begin, pos_ - begin);
  return true;
}

// From just after the opening quote to just after the closing one.
bool JsonScanner::StringBody() {
  const char* data = text_.data();
  const char* p = data + pos_;
  const char* end = data + text_.size();
  auto continuation = [&](const char* at, unsigned char low,
                          unsigned char high) {
    if (at >= end) return false;
    unsigned char b = static_cast<unsigned char>(*at);
    return b >= low && b <= high;
  };
  // Each round skips plain bytes, eight at a time and then singly, and handles the one byte that
  // stopped it. Inside the switch, `continue` starts the next round, while `break` leads to the
  // UTF-8 error at the bottom.
  for (;;) {
    while (end - p >= 8) {
      std::uint64_t word;
      // Copied with memcpy because p need not be aligned. Byte order does not matter, as the test
      // asks whether a special byte is there and not where.
      std::memcpy(&word, p, sizeof word);
      if (NeedsCare(word)) break;
      p += 8;
    }
    while (p < end && kClasses.of[static_cast<unsigned char>(*p)] == kPlain) ++p;
    if (p >= end) {
      pos_ = text_.size();
      return Fail("cut short inside a string");
    }
    // Escape starts from pos_, and the errors below report it, so it has to catch up with p here.
    pos_ = static_cast<std::size_t>(p - data);
    switch (kClasses.of[static_cast<unsigned char>(*p)]) {
      case kQuote:
        ++pos_;
        return true;
      case kBackslash:
        if (!Escape()) return false;
        // Escape has moved pos_ past the sequence, so p is taken from it again.
        p = data + pos_;
        continue;
      case kControl:
        return Fail("a control character inside a string");
      case kLead2:
        if (!continuation(p + 1, 0x80, 0xBF)) break;
        p += 2;
        continue;
      case kLeadE0:
      case kLead3:
      case kLeadED: {
        unsigned char c = kClasses.of[static_cast<unsigned char>(*p)];
        // After E0 a second byte below A0 would be an overlong form, and after ED one above 9F
        // would be a surrogate. So E0 80 80 is refused although both later bytes look like
        // continuations.
        unsigned char low = c == kLeadE0 ? 0xA0 : 0x80;
        unsigned char high = c == kLeadED ? 0x9F : 0xBF;
        if (!continuation(p + 1, low, high) || !continuation(p + 2, 0x80, 0xBF)) {
          break;
        }
        p += 3;
        continue;
      }
      case kLeadF0:
      case kLead4:
      case kLeadF4: {
        unsigned char c = kClasses.of[static_cast<unsigned char>(*p)];
        // After F0 a second byte below 90 would be overlong, and after F4 one above 8F would lie
        // beyond U+10FFFF.
        unsigned char low = c == kLeadF0 ? 0x90 : 0x80;
        unsigned char high = c == kLeadF4 ? 0x8F : 0xBF;
        if (!continuation(p + 1, low, high) ||
            !continuation(p + 2, 0x80, 0xBF) ||
            !continuation(p + 3, 0x80, 0xBF)) {
          break;
        }
        p += 4;
        continue;
      }
      default:
        break;
    }
    return Fail("a string that is not UTF-8");
  }
}

// At a backslash inside a string.
bool JsonScanner::Escape() {
  const char* p = text_.data() + pos_ + 1;
  const char* end = text_.data() + text_.size();
  if (p >= end) {
    pos_ = text_.size();
    return Fail("cut short inside a string");
  }
  switch (*p) {
    case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r':
    case 't':
      pos_ += 2;
      return true;
    case 'u':
      break;
    default:
      return Fail("an unknown escape in a string");
  }
  // pos_ stays at the backslash until the whole escape is accepted, so errors point at its start.
  long code = Hex4(p + 1, end);
  if (code < 0) return Fail("\\u without four hex digits");
  if (code >= 0xDC00 && code <= 0xDFFF) {
    return Fail("a low surrogate without a high one before it");
  }
  if (code >= 0xD800 && code <= 0xDBFF) {
    // p is at the 'u', so five bytes on is the place for the backslash of the second half.
    const char* next = p + 5;
    long low = end - next >= 2 && next[0] == '\\' && next[1] == 'u'
                   ? Hex4(next + 2, end)
                   : -1;
    // The -1 for a missing or malformed second half is caught by this range check too.
    if (low < 0xDC00 || low > 0xDFFF) {
      return Fail("a high surrogate without a low one after it");
    }
    pos_ += 12;
    return true;
  }
  pos_ += 6;
  return true;
}

// The caller has seen a '-' or a digit at pos_, so the first byte can be read without a bounds
// check.
bool JsonScanner::Number() {
  const char* data = text_.data();
  const char* begin = data + pos_;
  const char* end = data + text_.size();
  const char* p = begin;
  if (*p == '-') ++p;
  if (p >= end || !IsDigit(*p)) return Fail("a malformed number");
  const char* integer = p;
  // A leading zero ends the integer part. For "01" the scan stops before the 1, which is then
  // refused by whoever expects a comma, a bracket or the end.
  if (*p == '0') {
    ++p;
  } else {
    while (p < end && IsDigit(*p)) ++p;
  }
  const char* integer_end = p;
  const char* fraction = nullptr;
  const char* fraction_end = nullptr;
  if (p < end && *p == '.') {
    fraction = ++p;
    if (p >= end || !IsDigit(*p)) return Fail("a malformed number");
    while (p < end && IsDigit(*p)) ++p;
    fraction_end = p;
  }
  long exponent = 0;
  bool has_exponent = false;
  if (p < end && (*p == 'e' || *p == 'E')) {
    has_exponent = true;
    ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    if (p >= end || !IsDigit(*p)) return Fail("a malformed number");
    while (p < end && IsDigit(*p)) {
      // The exponent stops growing once it reaches a million, so a long run of digits cannot
      // overflow it. Such a value is already far outside the range of a double.
      if (exponent < 1000000) exponent = exponent * 10 + (*p - '0');
      ++p;
    }
    if (negative) exponent = -exponent;
  }
  pos_ = static_cast<std::size_t>(p - data);

  // Refused as nlohmann_json refuses it: a number beyond a double. Its
  // decimal exponent tells at once, except right at the limit.
  long digits = static_cast<long>(integer_end - integer);
  // An integer of 308 digits is below 1e308 and fits a double, so common integers need no further
  // work.
  if (!has_exponent && digits <= 308) return true;
  long magnitude;  // the power of ten of the first significant digit
  // 1234 has magnitude 3. For 0.00123 two zeros precede the 1 in the fraction, which gives -2 - 1
  // = -3.
  if (*integer != '0') {
    magnitude = digits - 1;
  } else {
    const char* first = fraction;
    while (first && first < fraction_end && *first == '0') ++first;
    // Without this, 0e999 would be refused for its exponent although its value is zero.
    if (!first || first == fraction_end) return true;  // zero
    magnitude = -static_cast<long>(first - fraction) - 1;
  }
  magnitude += exponent;
  if (magnitude < 308) return true;
  // Only here do the digits decide: 1.7e308 is accepted and 1.8e308 is not. Tiny numbers such as
  // 1e-400 have already passed above, so out of range can only mean too large.
  if (magnitude == 308) {
    double value = 0;
    if (std::from_chars(begin, p, value).ec != std::errc::result_out_of_range) {
      return true;
    }
  }
  // Goes back to the first byte of the number, so that the message names its start.
  pos_ = static_cast<std::size_t>(begin - data);
  return Fail("a number beyond a double");
}

bool JsonScanner::Literal(std::string_view word) {
  // Compares just the length of the word. In "truex" the word is accepted, and the x fails at the
  // next expected token.
  if (text_.compare(pos_, word.size(), word) != 0) {
    return Fail("an unknown word");
  }
  pos_ += word.size();
  return true;
}

bool JsonScanner::Scalar(std::string_view* raw) {
  char c = Peek();
  std::size_t begin = pos_;
  bool ok;
  switch (c) {
    case '"':
      ++pos_;
      ok = StringBody();
      break;
    case 't':
      ok = Literal("true");
      break;
    case 'f':
      ok = Literal("false");
      break;
    case 'n':
      ok = Literal("null");
      break;
    default:
      if (c == '-' || IsDigit(c)) {
        ok = Number();
      } else if (pos_ >= text_.size()) {
        ok = Fail("cut short where a value belongs");
      } else {
        ok = Fail("expected a value");
      }
  }
  if (ok && raw) *raw = text_.substr(begin, pos_ - begin);
  return ok;
}

// `depth` is the number of brackets already open around the value. Nesting is tracked in a local
// array instead of by recursion, so deep input does not use up the call stack. In [1,{"a":2}] the
// '[' is pushed and 1 read; the comma asks for another value; '{' is pushed and its first name
// read; after 2 the '}' and the ']' each pop one bracket, and the loop ends.
bool JsonScanner::Value(int depth, std::string_view* raw) {
  char c = Peek();
  std::size_t begin = pos_;
  if (c != '{' && c != '[') return Scalar(raw);
  // The brackets opened inside this value, innermost last.
  char open[kMaxJsonDepth];
  int top = 0;
  bool value_next = true;
  auto member_name = [&] {
    return String(nullptr) && Expect(':', "':' after a member name");
  };
  for (;;) {
    if (value_next) {
      c = Peek();
      if (c == '{' || c == '[') {
        // This also keeps top below the size of `open`.
        if (depth + top >= kMaxJsonDepth) {
          return Fail("brackets nested deeper than " +
                      std::to_string(kMaxJsonDepth));
        }
        open[top++] = c;
        ++pos_;
        // An empty object or array is closed at once and counts as a finished value. Otherwise
        // value_next stays true for the first element, or for the first member's value once its
        // name has been read.
        if (Take(c == '{' ? '}' : ']')) {
          --top;
          value_next = false;
        } else if (c == '{' && !member_name()) {
          return false;
        }
        continue;
      }
      if (!Scalar(nullptr)) return false;
      value_next = false;
      continue;
    }
    // No bracket is left open, so the outermost value is complete.
    if (top == 0) break;
    bool in_object = open[top - 1] == '{';
    if (Take(',')) {
      if (in_object && !member_name()) return false;
      // A value must follow the comma, so [1,] fails in Scalar; {"a":1,} already fails at the
      // missing name.
      value_next = true;
      continue;
    }
    if (!Expect(in_object ? '}' : ']',
                in_object ? "',' or '}'" : "',' or ']'")) {
      return false;
    }
    --top;
  }
  if (raw) *raw = text_.substr(begin, pos_ - begin);
  return true;
}

// Works within the same string: the write position never passes the read position, so no unread
// byte is overwritten.
void RemoveBlanks(std::string* text_in) {
  std::string& text = *text_in;
  auto runs_on = [](char c) {  // a byte of a number or a word
    return !IsBlankByte(c) && c != '"' && c != ',' && c != ':' && c != '[' &&
           c != ']' && c != '{' && c != '}';
  };
  std::size_t out = 0;
  for (std::size_t in = 0; in < text.size();) {
    char c = text[in];
    if (IsBlankByte(c)) {
      while (in < text.size() && IsBlankByte(text[in])) ++in;
      // One space stays between two numbers or words, because "1 2" would otherwise turn into the
      // number 12. Blanks at either end of the text go entirely.
      if (out > 0 && in < text.size() && runs_on(text[out - 1]) &&
          runs_on(text[in])) {
        text[out++] = ' ';
      }
      continue;
    }
    text[out++] = text[in++];
    if (c != '"') continue;
    // A string, to its closing quote.
    while (in < text.size()) {
      char s = text[in++];
      text[out++] = s;
      // The byte after a backslash is copied along with it, so an escaped quote does not end the
      // string.
      if (s == '\\' && in < text.size()) {
        text[out++] = text[in++];
      } else if (s == '"') {
        break;
      }
    }
  }
  text.resize(out);
}

// `raw` must be a token the scanner accepted, with both quotes. The Hex4 results are therefore
// used without a test for -1.
std::string DecodeString(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  const char* end = raw.data() + raw.size() - 1;  // the closing quote
  for (const char* p = raw.data() + 1; p < end;) {
    if (*p != '\\') {
      out += *p++;
      continue;
    }
    char e = p[1];
    p += 2;
    switch (e) {
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'u': {
        std::uint32_t code = static_cast<std::uint32_t>(Hex4(p, end));
        p += 4;
        if (code >= 0xD800 && code <= 0xDBFF) {
          // p is now at the backslash of the second escape, so its digits start two bytes on.
          std::uint32_t low = static_cast<std::uint32_t>(Hex4(p + 2, end));
          p += 6;
          // D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
          code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        }
        AppendUtf8(code, &out);
        break;
      }
      default: out += e;  // '"', '\' and '/'
    }
  }
  return out;
}

bool StringIs(std::string_view raw, std::string_view plain) {
  if (raw.size() < 2) return false;
  std::string_view inside = raw.substr(1, raw.size() - 2);
  // Without a backslash the raw bytes are the string itself, so the usual case needs no
  // allocation. A name spelled with escapes is decoded and still matches.
  if (inside.find('\\') == std::string_view::npos) return inside == plain;
  return DecodeString(raw) == plain;
}

// Takes an optional minus and digits only, so 1.0 and 1e3 are refused. `value` is written only on
// success.
bool IntegerValue(std::string_view raw, std::int64_t* value) {
  std::size_t i = 0;
  bool negative = !raw.empty() && raw[0] == '-';
  if (negative) ++i;
  if (i >= raw.size()) return false;
  // Counted as a negative number, which reaches one further.
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  std::int64_t sum = 0;
  for (; i < raw.size(); ++i) {
    if (!IsDigit(raw[i])) return false;
    int digit = raw[i] - '0';
    // Tests sum * 10 - digit before computing it, as signed overflow is undefined. With sum at
    // -922337203685477580 a digit of 8 reaches the minimum exactly and passes; for 9 the limit
    // becomes -922337203685477579 and the number is refused.
    if (sum < (kMin + digit) / 10) return false;
    sum = sum * 10 - digit;
  }
  // 9223372036854775808 without a minus sign fits the negative sum but has no positive
  // counterpart.
  if (!negative && sum == kMin) return false;
  *value = negative ? sum : -sum;
  return true;
}

bool IntegerWithin(std::string_view raw, std::int64_t low, std::int64_t high,
                   std::int64_t* value) {
  // Read into a local first, so the caller's value stays unchanged when the number is out of
  // range.
  std::int64_t read = 0;
  if (!IntegerValue(raw, &read) || read < low || read > high) return false;
  *value = read;
  return true;
}

}  // namespace limesifter::standin
