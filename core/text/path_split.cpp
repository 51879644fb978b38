#include "core/text/path_split.h"

namespace limesifter {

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
    if (c == '\\' || c == '/') directory_mark = p + 1;
    if (c == '.') dot_mark = p;
    ++p;
  }
  const char* end = p;
  const char* file = directory_mark != nullptr ? directory_mark : rest;
  // Whole components, however long: a cut folder would put the output
  // somewhere else. A path the system cannot take fails where it is used.
  parts.directory.assign(rest, file);
  if (dot_mark != nullptr && dot_mark >= file) {
    parts.baseName.assign(file, dot_mark);
    parts.extension.assign(dot_mark, end);
  } else {
    parts.baseName.assign(file, end);
  }
  return parts;
}

bool EndsWithSeparator(const std::string& text) {
  bool last_was_separator = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (IsCp932LeadByte(c) && i + 1 < text.size()) {
      ++i;
      last_was_separator = false;
      continue;
    }
    last_was_separator = (c == '\\' || c == '/');
  }
  return last_was_separator;
}

std::string ApplicationNameFromModulePath(const std::string& module_path) {
  return SplitPathMbcs(module_path.c_str()).baseName;
}

}  // namespace limesifter
