/*
 * Converts between code page 932 and UTF-8 through iconv. The strict functions are all or nothing:
 * one character that fails makes the answer nullopt. Each conversion opens and closes its own
 * descriptor, so calls share no state. The lossy form tries the whole text first and goes
 * character by character only when that fails.
 */
#include "core/text/cp932.h"

#include <iconv.h>

#include <cerrno>
#include <cstdio>

#include "core/text/lead_byte.h"

namespace limesifter::posix {
namespace {

std::optional<std::string> Convert(const char* to, const char* from,
                                   const std::string& text) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out;
  char buffer[256];
  char* in = const_cast<char*>(text.data());
  size_t in_left = text.size();
  bool ok = true;
  while (in_left > 0) {
    char* dst = buffer;
    size_t dst_left = sizeof buffer;
    size_t r = iconv(cd, &in, &in_left, &dst, &dst_left);
    out.append(buffer, dst - buffer);
    // E2BIG only means that buffer is full: its bytes are already appended and iconv has moved in
    // and in_left on, so the next round continues there.
    if (r == static_cast<size_t>(-1) && errno != E2BIG) {
      ok = false;
      break;
    }
  }
  iconv_close(cd);
  if (!ok) return std::nullopt;
  return out;
}

}  // namespace

std::optional<std::string> Cp932ToUtf8(const std::string& text) {
  return Convert("UTF-8", "CP932", text);
}

std::optional<std::string> Utf8ToCp932(const std::string& text) {
  return Convert("CP932", "UTF-8", text);
}

std::string Cp932ToUtf8Lossy(const std::string& text) {
  if (auto whole = Cp932ToUtf8(text)) return *whole;
  std::string out;
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // A lead byte at the very end has no partner and goes alone: a final 0x81 comes out as \x81.
    size_t width = IsCp932LeadByte(c) && i + 1 < text.size() ? 2 : 1;
    if (auto piece = Cp932ToUtf8(text.substr(i, width))) {
      out += *piece;
    } else {
      for (size_t k = 0; k < width; ++k) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02X",
                      static_cast<unsigned char>(text[i + k]));
        out += hex;
      }
    }
    i += width;
  }
  return out;
}

}  // namespace limesifter::posix
