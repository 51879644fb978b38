// Reading a stand-in file's JSON: RapidJSON's reader, iterative (it never
// recurses; its stack of open brackets is memory of its own), validating
// UTF-8, with the byte position of every token taken from the stream. What
// it takes is narrowed to what a stand-in file may hold:
//   - brackets nested deeper than kMaxJsonDepth (counted as they open, so
//     nothing deeper is followed);
//   - a \u escape of a low surrogate without a high one before it (the
//     reader checks pairs that begin high only);
//   - a number beyond a double (the reader would hand on infinity); one too
//     small for a double is taken, as 0;
//   - anything but blanks after the value (the reader would stop at a zero
//     byte, its end of text).
// For the format library's own sources: the rest of the code sees the
// functions of standin_json.h and the index.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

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
template <typename Events>
class Handler
    : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, Handler<Events>> {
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
    return Checked(name, size) && events_.Name({name, size}, stream_.Tell());
  }
  bool String(const char* text, rapidjson::SizeType size, bool) {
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
  bool Literal() {
    return events_.Value(Scalar::kLiteral, {}, stream_.Tell());
  }
  // A decoded string holds a surrogate's UTF-8 form only when a \u escape
  // made it: the reader refuses such bytes in the text itself.
  bool Checked(const char* text, std::size_t size) {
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
  const rapidjson::MemoryStream& stream_;
  int depth_;
  std::string error_;
};

constexpr unsigned kReadFlags =
    rapidjson::kParseIterativeFlag | rapidjson::kParseValidateEncodingFlag |
    rapidjson::kParseStopWhenDoneFlag | rapidjson::kParseNumbersAsStringsFlag;

// Reads the one JSON value of `text` from `start` to its end, `depth`
// brackets being open around it, with the reader's stack (the open brackets
// and the string or number being read) in `allocator`'s memory. False when
// it is no JSON as a stand-in file may hold it, or when `events` stopped it;
// `error` then says why (at which byte) unless the events stopped it for a
// reason of their own.
template <typename Allocator, typename Events>
bool ReadWith(Allocator& allocator, std::string_view text, std::size_t start,
              int depth, Events& events, std::string* error) {
  rapidjson::MemoryStream stream(text.data(), text.size());
  for (std::size_t i = 0; i < start; ++i) stream.Take();
  rapidjson::GenericReader<rapidjson::UTF8<>, rapidjson::UTF8<>, Allocator>
      reader(&allocator, 256);
  Handler<Events> handler(events, stream, depth);
  rapidjson::ParseResult result =
      reader.template Parse<kReadFlags>(stream, handler);
  auto at = [](std::size_t offset) {
    return "at byte " + std::to_string(offset) + ": ";
  };
  if (result.IsError()) {
    if (result.Code() != rapidjson::kParseErrorTermination) {
      *error = at(result.Offset()) + rapidjson::GetParseError_En(result.Code());
    } else if (!handler.error().empty()) {
      *error = at(result.Offset()) + handler.error();
    }
    return false;
  }
  std::size_t end = stream.Tell();
  while (end < text.size() && IsBlank(text[end])) ++end;
  if (end < text.size()) {
    *error = at(end) + "text after the value";
    return false;
  }
  return true;
}

// A whole file: the reader's stack grows on the heap, a string at most
// half as long again as the longest in the text.
template <typename Events>
bool Read(std::string_view text, std::size_t start, int depth, Events& events,
          std::string* error) {
  ThrowingAllocator heap;
  return ReadWith(heap, text, start, depth, events, error);
}

// A value read before, again (the members of an object): the reader's stack
// in a buffer of its own, so that no memory is asked for unless a string in
// the value is longer than that.
template <typename Events>
bool ReadAgain(std::string_view text, Events& events, std::string* error) {
  alignas(std::max_align_t) char room[4096];
  rapidjson::MemoryPoolAllocator<ThrowingAllocator> pool(room, sizeof room);
  return ReadWith(pool, text, 0, 0, events, error);
}

}  // namespace limesifter::standin::json
