// Reading a stand-in file's JSON: RapidJSON's reader, iterative (it never
// recurses; its stack of open brackets is memory of its own), checking that
// every string is UTF-8 as it reads (kParseValidateEncodingFlag; a byte
// that is not UTF-8 has no place outside a string either), numbers handed
// on as written, with the byte position of every token taken from the
// stream. What it takes is narrowed to what a stand-in file may hold:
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
#include <new>
#include <string>
#include <string_view>

namespace limesifter::standin::json {

// RapidJSON's allocator, but a failure throws std::bad_alloc: neither the
// reader nor the Writer checks for null.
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

inline bool IsBlank(char c) {
  return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

enum class Scalar { kString, kNumber, kLiteral };

// The tokens of one value, each with its byte position in the text read.
// Answering false stops the reading; the events keep why.
class Events {
 public:
  virtual ~Events() = default;
  // `at`: the bracket.
  virtual bool Open(bool object, std::size_t at) = 0;
  // `end`: just past the bracket.
  virtual bool Close(bool object, std::size_t end) = 0;
  // The name decoded; `end`: just past its closing quote.
  virtual bool Name(std::string_view name, std::size_t end) = 0;
  // A string decoded, a number as written, "true", "false" or "null";
  // `end`: just past it.
  virtual bool Value(Scalar kind, std::string_view value, std::size_t end) = 0;
};

// Reads the one JSON value of `text` from `start` to its end, `depth`
// brackets being open around it. False when it is no JSON as a stand-in
// file may hold it, or when `events` stopped it; `error` then says why (at
// which byte) unless the events stopped it for a reason of their own. The
// reader's stack (the open brackets and the string or number being read)
// grows on the heap; failing to get it throws std::bad_alloc.
bool Read(std::string_view text, std::size_t start, int depth, Events& events,
          std::string* error);

// The same for a value read before (an annotation's attributes), with the
// reader's stack in a buffer on the call's own stack: no memory is asked for
// unless a string in the value is longer than a few KiB, so that reading an
// attribute does not fail for want of it.
bool ReadAgain(std::string_view text, Events& events, std::string* error);

}  // namespace limesifter::standin::json
