// Conversions between code page 932 and UTF-8, for the places where the
// native build meets the file system and the terminal. Only POSIX builds
// have them (core/text/posix/, glibc iconv), hence the namespace: on Windows
// the system's ANSI functions convert.
#pragma once

#include <optional>
#include <string>

namespace limesifter::posix {

// nullopt when the text has no form in the other encoding; for
// Utf8ToCp932 also when its form would convert back to another text (a
// look-alike character, a dropped one).
std::optional<std::string> Cp932ToUtf8(const std::string& text);
std::optional<std::string> Utf8ToCp932(const std::string& text);

// For display: bytes that do not convert are shown as \xNN.
std::string Cp932ToUtf8Lossy(const std::string& text);

}  // namespace limesifter::posix
