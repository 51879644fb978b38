// On Windows the host's texts are UTF-8 too (main() converts the wide
// command line); the plug-in gets them in the ANSI code page.
#include <windows.h>

#include "host/host_text.h"

namespace limesifter::host {
namespace {

// Returns an empty string both for empty input and for a failed conversion, so a caller that must
// tell these apart checks for empty input first.
std::wstring Widen(const std::string& text, UINT code_page, DWORD flags) {
  // The first call only measures. As the length is passed in, no terminator is counted: the three
  // UTF-8 bytes of 報 give n = 1.
  int n = MultiByteToWideChar(code_page, flags, text.data(),
                              static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(code_page, flags, text.data(),
                      static_cast<int>(text.size()), wide.data(), n);
  return wide;
}

}  // namespace

std::optional<std::string> ToPluginText(const std::string& argument) {
  // Must come before the conversion, since an empty wide string is taken below as a sign of
  // invalid UTF-8.
  if (argument.empty()) return std::string();
  std::wstring wide = Widen(argument, CP_UTF8, MB_ERR_INVALID_CHARS);
  if (wide.empty()) return std::nullopt;
  BOOL lossy = FALSE;
  // Without WC_NO_BEST_FIT_CHARS a character the code page lacks could turn into a look-alike, é
  // into e on 932, without setting lossy, and a path would then name another file.
  int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(),
                              static_cast<int>(wide.size()), nullptr, 0,
                              nullptr, &lossy);
  std::string ansi(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(),
                      static_cast<int>(wide.size()), ansi.data(), n, nullptr,
                      &lossy);
  if (lossy) return std::nullopt;
  return ansi;
}

// Passes no strict flag, so a message with a malformed byte is still converted as far as possible
// instead of being refused.
std::string FromPluginText(const std::string& text) {
  std::wstring wide = Widen(text, CP_ACP, 0);
  int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(),
                              static_cast<int>(wide.size()), nullptr, 0,
                              nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                      utf8.data(), n, nullptr, nullptr);
  return utf8;
}

}  // namespace limesifter::host
