// What a fuzz target does when a property fails: say which, show the input
// in a form a terminal can take, and abort, so that libFuzzer keeps the input
// as a crash.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace limesifter::fuzz {

// Printable ASCII as it is, every other byte as \xNN.
inline std::string Escaped(const std::string& bytes) {
  static const char kHex[] = "0123456789abcdef";
  std::string shown;
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7f && c != '\\') {
      shown += static_cast<char>(c);
    } else {
      shown += "\\x";
      shown += kHex[c >> 4];
      shown += kHex[c & 15];
    }
  }
  return shown;
}

[[noreturn]] inline void Fail(const char* file, int line, const char* what,
                              const std::string& detail) {
  std::fprintf(stderr, "%s:%d: property failed: %s\n", file, line, what);
  if (!detail.empty()) std::fprintf(stderr, "  %s\n", detail.c_str());
  std::fflush(stderr);
  std::abort();
}

}  // namespace limesifter::fuzz

// FUZZ_CHECK(condition, detail): `detail` (a std::string expression) is only
// made when the condition fails.
#define FUZZ_CHECK(condition, detail)                                     \
  do {                                                                    \
    if (!(condition)) {                                                   \
      ::limesifter::fuzz::Fail(__FILE__, __LINE__, #condition, (detail)); \
    }                                                                     \
  } while (false)
