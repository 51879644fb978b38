#include "standin/standin_json_read.h"

#include <charconv>
#include <cstddef>
#include <system_error>

#include <rapidjson/allocators.h>
#include <rapidjson/encodings.h>
#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include "standin/standin_format.h"

namespace limesifter::standin::json {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Whether a number token's value fits a double: one beyond it is refused, as
// readers that hold numbers as doubles refuse it; one too small is 0.
bool WithinDouble(std::string_view number) {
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

// RapidJSON's handler: hands each token on to the events with where it
// ends, after the checks of standin_json_read.h.
class Handler : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, Handler> {
 public:
  Handler(Events& events, const rapidjson::MemoryStream& stream, int depth)
      : events_(events), stream_(stream), depth_(depth) {}

  const std::string& error() const { return error_; }

  bool StartObject() { return Open(true); }
  bool StartArray() { return Open(false); }
  // Called at the closing bracket, before the reader takes it.
  bool EndObject(rapidjson::SizeType) { return Close(true); }
  bool EndArray(rapidjson::SizeType) { return Close(false); }
  bool Key(const char* name, rapidjson::SizeType size, bool) {
    return NoLoneSurrogate(name, size) &&
           events_.Name({name, size}, stream_.Tell());
  }
  bool String(const char* text, rapidjson::SizeType size, bool) {
    return NoLoneSurrogate(text, size) &&
           events_.Value(Scalar::kString, {text, size}, stream_.Tell());
  }
  bool RawNumber(const char* text, rapidjson::SizeType size, bool) {
    if (!WithinDouble({text, size})) return Fail("a number beyond a double");
    return events_.Value(Scalar::kNumber, {text, size}, stream_.Tell());
  }
  bool Null() { return Literal("null"); }
  bool Bool(bool value) { return Literal(value ? "true" : "false"); }

 private:
  bool Open(bool object) {
    if (++depth_ > kMaxJsonDepth) {
      return Fail("brackets nested deeper than " + std::to_string(kMaxJsonDepth));
    }
    return events_.Open(object, stream_.Tell());
  }
  bool Close(bool object) {
    --depth_;
    return events_.Close(object, stream_.Tell() + 1);
  }
  bool Literal(std::string_view word) {
    return events_.Value(Scalar::kLiteral, word, stream_.Tell());
  }
  // A decoded string holds a surrogate's UTF-8 form (ED A0..ED BF) only when
  // a \u escape made it: the reader refuses such bytes in the text itself.
  bool NoLoneSurrogate(const char* text, std::size_t size) {
    for (std::size_t at = 0; at + 1 < size; ++at) {
      if (static_cast<unsigned char>(text[at]) == 0xED &&
          static_cast<unsigned char>(text[at + 1]) >= 0xA0) {
        return Fail("a low surrogate without a high one before it");
      }
    }
    return true;
  }
  bool Fail(std::string why) {
    error_ = std::move(why);
    return false;
  }

  Events& events_;
  const rapidjson::MemoryStream& stream_;  // only asked where it is
  int depth_;
  std::string error_;
};

constexpr unsigned kReadFlags = rapidjson::kParseIterativeFlag |
                                rapidjson::kParseStopWhenDoneFlag |
                                rapidjson::kParseNumbersAsStringsFlag |
                                rapidjson::kParseValidateEncodingFlag;

std::string AtByte(std::size_t offset) {
  return "at byte " + std::to_string(offset) + ": ";
}

// Reads with the reader's stack in `allocator`'s memory.
template <typename Allocator>
bool ReadWith(Allocator& allocator, std::string_view text, std::size_t start,
              int depth, Events& events, std::string* error) {
  rapidjson::MemoryStream stream(text.data(), text.size());
  for (std::size_t i = 0; i < start; ++i) stream.Take();
  rapidjson::GenericReader<rapidjson::UTF8<>, rapidjson::UTF8<>, Allocator>
      reader(&allocator, 256);
  Handler handler(events, stream, depth);
  rapidjson::ParseResult result = reader.template Parse<kReadFlags>(stream, handler);
  if (result.IsError()) {
    if (result.Code() != rapidjson::kParseErrorTermination) {
      *error = AtByte(result.Offset()) +
               rapidjson::GetParseError_En(result.Code());
    } else if (!handler.error().empty()) {
      *error = AtByte(result.Offset()) + handler.error();
    }
    return false;
  }
  std::size_t end = stream.Tell();
  while (end < text.size() && IsBlank(text[end])) ++end;
  if (end < text.size()) {
    *error = AtByte(end) + "text after the value";
    return false;
  }
  return true;
}

}  // namespace

bool Read(std::string_view text, std::size_t start, int depth, Events& events,
          std::string* error) {
  ThrowingAllocator heap;
  return ReadWith(heap, text, start, depth, events, error);
}

bool ReadAgain(std::string_view text, Events& events, std::string* error) {
  alignas(std::max_align_t) char room[4096];
  rapidjson::MemoryPoolAllocator<ThrowingAllocator> pool(room, sizeof room);
  return ReadWith(pool, text, 0, 0, events, error);
}

}  // namespace limesifter::standin::json
