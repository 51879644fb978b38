/*
 * Splits a path in code page 932 bytes into drive, directory, base name and extension, and tests
 * text for a trailing separator. Both scans step over double-byte characters whole, because a
 * trail byte can equal the backslash's code. SplitPathMbcs finds its marks in one pass, then
 * Component copies each stretch after the drive, cut to kMaxComponentBytes.
 */
#include "plugin/path_split.h"

#include <cstring>

namespace limesifter {
namespace {

// The first bytes of [begin, end), at most kMaxComponentBytes of them,
// never ending inside a double-byte character.
std::string Component(const char* begin, const char* end) {
  const char* p = begin;
  while (p < end) {
    std::size_t width =
        (IsCp932LeadByte(static_cast<unsigned char>(*p)) && p + 1 < end) ? 2
                                                                         : 1;
    // With one byte of room left, a double-byte character is dropped whole.
    if (static_cast<std::size_t>(p - begin) + width > kMaxComponentBytes) break;
    p += width;
  }
  return std::string(begin, p);
}

}  // namespace

SplitPath SplitPathMbcs(const char* path) {
  SplitPath parts;
  if (path == nullptr) return parts;
  const char* rest = path;
  if (path[0] != '\0' && path[1] == ':') {
    parts.drive.assign(path, 2);
    rest = path + 2;
  }
  const char* directory_mark = nullptr;
  const char* dot_mark = nullptr;
  const char* p = rest;
  while (*p != '\0') {
    unsigned char c = static_cast<unsigned char>(*p);
    if (IsCp932LeadByte(c)) {
      ++p;
      if (*p == '\0') break;  // a lone lead byte at the end
      ++p;
      continue;
    }
    // Points past the separator, so the directory keeps it and the file name starts here.
    if (c == '\\' || c == '/') directory_mark = p + 1;
    if (c == '.') dot_mark = p;
    ++p;
  }
  const char* end = p;
  const char* file = directory_mark != nullptr ? directory_mark : rest;
  parts.directory = Component(rest, file);
  // A dot before the last separator belongs to a directory: in a.b\c the dot is at 1 and the file
  // starts at 4, so the base name is c and the extension stays empty.
  if (dot_mark != nullptr && dot_mark >= file) {
    parts.baseName = Component(file, dot_mark);
    parts.extension = Component(dot_mark, end);
  } else {
    parts.baseName = Component(file, end);
  }
  return parts;
}

bool EndsWithSeparator(const std::string& text) {
  bool last_was_separator = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // A lead byte that ends the text falls through and counts as an ordinary character.
    if (IsCp932LeadByte(c) && i + 1 < text.size()) {
      ++i;
      last_was_separator = false;
      continue;
    }
    last_was_separator = (c == '\\' || c == '/');
  }
  return last_was_separator;
}

}  // namespace limesifter
