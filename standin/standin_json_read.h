// Reading a stand-in file's JSON: RapidJSON's reader, iterative (it never
// recurses; its stack of open brackets is memory of its own), with the byte
// position of every token taken from the stream. UTF-8 is checked over the
// whole text before it is read, ASCII eight bytes at a time and every other
// sequence by RapidJSON's own check (the one its reader would make inside
// strings, a byte at a time): a byte that is not UTF-8 has no place outside
// a string either, so the same texts are refused. What it takes is narrowed
// to what a stand-in file may hold:
//   - brackets nested deeper than kMaxJsonDepth (counted as they open, so
//     nothing deeper is followed);
//   - a \u escape of a low surrogate without a high one before it (the
//     reader checks pairs that begin high only);
//   - a number beyond a double (the reader would hand on infinity); one too
//     small for a double is taken, as 0;
//   - anything but blanks after the value (the reader would stop at a zero
//     byte, its end of text).
// A whole file without a backslash is read in place: the reader then
// decodes every string where it stands, which without escapes leaves its
// bytes as they were but for the closing quote, where it puts the string's
// end; the handler puts the quote back before it passes the string on.
// For the format library's own sources: the rest of the code sees the
// functions of standin_json.h and the index.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>

// The reader copies strings and skips blanks sixteen bytes at a time where
// it can; not under AddressSanitizer, which takes the aligned reads it makes
// past the text's end (within the sixteen-byte block that holds the end, so
// never into another page) for overflows.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LIMESIFTER_UNDER_ASAN
#endif
#endif
#if defined(__SSE2__) && !defined(__SANITIZE_ADDRESS__) && \
    !defined(LIMESIFTER_UNDER_ASAN)
#define RAPIDJSON_SSE2
#endif

#include <rapidjson/encodings.h>
#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>
#include <rapidjson/stream.h>

#include "standin/standin_json.h"

namespace limesifter::standin::json {

// RapidJSON's allocator, but a failure throws std::bad_alloc: the reader
// does not check for null.
class ThrowingAllocator {
 public:
  static const bool kNeedFree = true;
  void* Malloc(std::size_t size) {
    if (size == 0) return nullptr;
    void* block = std::malloc(size);
    if (!block) throw std::bad_alloc();
    return block;
  }
  void* Realloc(void* block, std::size_t, std::size_t size) {
    if (size == 0) {
      std::free(block);
      return nullptr;
    }
    void* grown = std::realloc(block, size);
    if (!grown) throw std::bad_alloc();  // `block` is still whole
    return grown;
  }
  static void Free(void* block) { std::free(block); }
};

enum class Scalar { kString, kNumber, kLiteral };

// The tokens of one value as `Events` receives them, each with its byte
// position in the text read:
//   bool Open(bool object, std::size_t at)        at: the bracket
//   bool Close(bool object, std::size_t end)      end: just past it
//   bool Name(std::string_view name, std::size_t end)   decoded
//   bool Value(Scalar kind, std::string_view value, std::size_t end)
//        a string decoded, a number as written, true, false or null
// Answering false stops the reading; the events keep why.
template <typename Events, typename Stream>
class Handler : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>,
                                                    Handler<Events, Stream>> {
 public:
  // `escapes`: whether the text holds a \u escape at all.
  Handler(Events& events, Stream& stream, int depth, bool escapes)
      : events_(events), stream_(stream), depth_(depth), escapes_(escapes) {}

  // Read in place, a string ends where its closing quote stood.
  static constexpr bool kInPlace =
      std::is_same_v<Stream, rapidjson::InsituStringStream>;

  const std::string& error() const { return error_; }

  bool StartObject() { return Open(true); }
  bool StartArray() { return Open(false); }
  // Called at the closing bracket, before the reader takes it.
  bool EndObject(rapidjson::SizeType) { return Close(true); }
  bool EndArray(rapidjson::SizeType) { return Close(false); }
  bool Key(const char* name, rapidjson::SizeType size, bool) {
    Requote(name, size);
    return Checked(name, size) && events_.Name({name, size}, stream_.Tell());
  }
  bool String(const char* text, rapidjson::SizeType size, bool) {
    Requote(text, size);
    return Checked(text, size) &&
           events_.Value(Scalar::kString, {text, size}, stream_.Tell());
  }
  bool RawNumber(const char* text, rapidjson::SizeType size, bool) {
    if (!WithinDouble({text, size})) return Fail("a number beyond a double");
    return events_.Value(Scalar::kNumber, {text, size}, stream_.Tell());
  }
  bool Null() { return Literal(); }
  bool Bool(bool) { return Literal(); }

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
  void Requote(const char* text, std::size_t size) {
    if constexpr (kInPlace) const_cast<char*>(text)[size] = '"';
  }
  bool Literal() {
    return events_.Value(Scalar::kLiteral, {}, stream_.Tell());
  }
  // A decoded string holds a surrogate's UTF-8 form only when a \u escape
  // made it: the reader refuses such bytes in the text itself.
  bool Checked(const char* text, std::size_t size) {
    if (!escapes_) return true;
    for (std::size_t at = 0; at + 1 < size; ++at) {
      const void* lead = std::memchr(text + at, 0xED, size - at - 1);
      if (!lead) break;
      at = static_cast<std::size_t>(static_cast<const char*>(lead) - text);
      if (static_cast<unsigned char>(text[at + 1]) >= 0xA0) {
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
  Stream& stream_;  // only told where it is
  int depth_;
  bool escapes_;
  std::string error_;
};

constexpr unsigned kReadFlags = rapidjson::kParseIterativeFlag |
                                rapidjson::kParseStopWhenDoneFlag |
                                rapidjson::kParseNumbersAsStringsFlag;

inline std::string AtByte(std::size_t offset) {
  return "at byte " + std::to_string(offset) + ": ";
}

// Where `text` first holds a byte that does not begin a UTF-8 sequence of a
// code point (no overlong form, no surrogate, nothing beyond U+10FFFF), or
// npos.
inline std::size_t FirstNonUtf8(std::string_view text) {
  struct Discarded {
    void Put(char) {}
  } discarded;
  constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
  std::size_t at = 0;
  while (at < text.size()) {
    std::uint64_t eight;
    if (at + sizeof eight <= text.size()) {
      std::memcpy(&eight, text.data() + at, sizeof eight);
      if ((eight & kHighBits) == 0) {
        at += sizeof eight;
        continue;
      }
    }
    if (static_cast<unsigned char>(text[at]) < 0x80) {
      ++at;
      continue;
    }
    rapidjson::MemoryStream sequence(text.data() + at, text.size() - at);
    if (!rapidjson::UTF8<>::Validate(sequence, discarded)) return at;
    at += sequence.Tell();
  }
  return std::string_view::npos;
}

template <typename Stream>
Stream OpenStream(std::string_view text);
template <>
inline rapidjson::MemoryStream OpenStream(std::string_view text) {
  return rapidjson::MemoryStream(text.data(), text.size());
}
template <>
inline rapidjson::StringStream OpenStream(std::string_view text) {
  return rapidjson::StringStream(text.data());
}
// Only ReadInPlace reads so, over a text of its caller's to change.
template <>
inline rapidjson::InsituStringStream OpenStream(std::string_view text) {
  return rapidjson::InsituStringStream(const_cast<char*>(text.data()));
}

// Reads the one JSON value of `text` from `start` to its end, `depth`
// brackets being open around it, with the reader's stack (the open brackets
// and the string or number being read) in `allocator`'s memory. False when
// it is no JSON as a stand-in file may hold it, or when `events` stopped it;
// `error` then says why (at which byte) unless the events stopped it for a
// reason of their own. `Stream` reads from the text's first byte; a
// rapidjson::StringStream needs a zero byte after the text (one in it ends
// the value, as the end does).
template <typename Stream, typename Allocator, typename Events>
bool ReadWith(Allocator& allocator, std::string_view text, std::size_t start,
              int depth, bool checked, Events& events, std::string* error) {
  if (!checked) {
    const std::size_t wrong = FirstNonUtf8(text);
    if (wrong != std::string_view::npos) {
      *error = AtByte(wrong) +
               rapidjson::GetParseError_En(
                   rapidjson::kParseErrorStringInvalidEncoding);
      return false;
    }
  }
  Stream stream = OpenStream<Stream>(text);
  for (std::size_t i = 0; i < start; ++i) stream.Take();
  rapidjson::GenericReader<rapidjson::UTF8<>, rapidjson::UTF8<>, Allocator>
      reader(&allocator, 256);
  // A text read in place has no backslash at all (ReadInPlace looked).
  const bool escapes = !Handler<Events, Stream>::kInPlace &&
                       text.find("\\u") != std::string_view::npos;
  Handler<Events, Stream> handler(events, stream, depth, escapes);
  constexpr unsigned kFlags =
      kReadFlags | (Handler<Events, Stream>::kInPlace
                        ? static_cast<unsigned>(rapidjson::kParseInsituFlag)
                        : 0u);
  rapidjson::ParseResult result = reader.template Parse<kFlags>(stream, handler);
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

// A whole file, which a std::string ends with a zero byte: the reader's
// stack grows on the heap, a string at most half as long again as the
// longest in the text.
template <typename Events>
bool Read(const std::string& text, std::size_t start, int depth,
          Events& events, std::string* error) {
  ThrowingAllocator heap;
  return ReadWith<rapidjson::StringStream>(heap, text, start, depth, false,
                                           events, error);
}

// The same, the text read in place when it holds no backslash: as it was
// when this returns, whatever the outcome (the reader stops at the first
// error, and every string before it was put back).
template <typename Events>
bool ReadInPlace(std::string& text, std::size_t start, int depth,
                 Events& events, std::string* error) {
  if (text.find('\\') != std::string::npos) {
    return Read(text, start, depth, events, error);
  }
  ThrowingAllocator heap;
  return ReadWith<rapidjson::InsituStringStream>(heap, text, start, depth,
                                                 false, events, error);
}

// Any text, which may end anywhere.
template <typename Events>
bool ReadView(std::string_view text, int depth, Events& events,
              std::string* error) {
  ThrowingAllocator heap;
  return ReadWith<rapidjson::MemoryStream>(heap, text, 0, depth, false, events,
                                           error);
}

// A value read before, again (the members of an object): not checked
// again, and the reader's stack in a buffer of its own, so that no memory
// is asked for unless a string in the value is longer than that.
template <typename Events>
bool ReadAgain(std::string_view text, Events& events, std::string* error) {
  alignas(std::max_align_t) char room[4096];
  rapidjson::MemoryPoolAllocator<ThrowingAllocator> pool(room, sizeof room);
  return ReadWith<rapidjson::MemoryStream>(pool, text, 0, 0, true, events,
                                           error);
}

}  // namespace limesifter::standin::json
