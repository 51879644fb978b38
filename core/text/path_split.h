// Splitting a code-page-932 path into drive, directory, base name and
// extension, the way the multibyte C runtime splits it, but keeping every
// component whole, however long.
#pragma once

#include <string>

#include "core/text/lead_byte.h"

namespace limesifter {

struct SplitPath {
  std::string drive;      // "C:" or empty
  std::string directory;  // through the last separator, or empty
  std::string baseName;
  std::string extension;  // from the last dot, dot included
  std::string Folder() const { return drive + directory; }
};

SplitPath SplitPathMbcs(const char* path);

// True when the last character of `text` is a single-byte '\' or '/'
// (a trail byte 0x5C of a double-byte character does not count).
bool EndsWithSeparator(const std::string& text);

// "C:\dir\LimeSifter.dll" -> "LimeSifter"; both separators count.
std::string ApplicationNameFromModulePath(const std::string& module_path);

}  // namespace limesifter
