// SplitPathMbcs over any byte string: the parts put back together are the
// path, each part begins and ends on a character of code page 932, and the
// directory, base name and extension are what their names promise.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/text/path_split.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using limesifter::EndsWithSeparator;
using limesifter::IsCp932LeadByte;
using limesifter::SplitPath;
using limesifter::SplitPathMbcs;
using limesifter::fuzz::Escaped;

// Offsets at which a character of `text` begins, and its end. A lead byte
// takes the byte after it along, whatever that byte is; one at the very end
// stands alone.
std::vector<bool> CharacterStarts(const std::string& text) {
  std::vector<bool> starts(text.size() + 1, false);
  for (std::size_t i = 0; i < text.size();) {
    starts[i] = true;
    i += IsCp932LeadByte(static_cast<unsigned char>(text[i])) &&
                 i + 1 < text.size()
             ? 2
             : 1;
  }
  starts[text.size()] = true;
  return starts;
}

// Whether the single-byte character `c` stands in `part` as a character of
// its own (not as the trail byte of a double-byte one).
bool HasCharacter(const std::string& part, char c) {
  std::vector<bool> starts = CharacterStarts(part);
  for (std::size_t i = 0; i < part.size(); ++i) {
    if (starts[i] && part[i] == c) return true;
  }
  return false;
}

std::string Shown(const SplitPath& parts) {
  return "drive=\"" + Escaped(parts.drive) + "\" directory=\"" +
         Escaped(parts.directory) + "\" base=\"" + Escaped(parts.baseName) +
         "\" extension=\"" + Escaped(parts.extension) + "\"";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  // The function takes a C string: the input up to its first NUL.
  std::string path(reinterpret_cast<const char*>(data), size);
  path.resize(path.find('\0') == std::string::npos ? path.size()
                                                   : path.find('\0'));
  const SplitPath parts = SplitPathMbcs(path.c_str());
  const std::string shown = "path \"" + Escaped(path) + "\": " + Shown(parts);

  FUZZ_CHECK(
      parts.drive + parts.directory + parts.baseName + parts.extension == path,
      shown);

  // Every part starts on a character of the whole path: none cuts a
  // double-byte character in two.
  const std::vector<bool> starts = CharacterStarts(path);
  std::size_t at = 0;
  for (const std::string* part :
       {&parts.drive, &parts.directory, &parts.baseName, &parts.extension}) {
    at += part->size();
    FUZZ_CHECK(starts[at], shown + " (a part ends inside a character)");
  }

  FUZZ_CHECK(parts.drive.empty() || (parts.drive.size() == 2 &&
                                     parts.drive[1] == ':' && path[1] == ':'),
             shown);
  FUZZ_CHECK(parts.directory.empty() || EndsWithSeparator(parts.directory),
             shown);
  FUZZ_CHECK(EndsWithSeparator(parts.Folder()) == !parts.directory.empty(),
             shown);
  // The base name and extension hold no separator; the extension runs from
  // the last dot and the base name has none after it.
  for (char separator : {'\\', '/'}) {
    FUZZ_CHECK(!HasCharacter(parts.baseName, separator), shown);
    FUZZ_CHECK(!HasCharacter(parts.extension, separator), shown);
  }
  FUZZ_CHECK(parts.extension.empty() || parts.extension[0] == '.', shown);
  FUZZ_CHECK(
      parts.extension.empty() || !HasCharacter(parts.extension.substr(1), '.'),
      shown);
  // A dot in the file name always starts an extension.
  FUZZ_CHECK(!parts.extension.empty() || !HasCharacter(parts.baseName, '.'),
             shown);

  // The folder alone splits into the same drive and directory; the file
  // name alone (unless it looks like a drive) into the same base name and
  // extension.
  const SplitPath folder = SplitPathMbcs(parts.Folder().c_str());
  FUZZ_CHECK(folder.drive == parts.drive &&
                 folder.directory == parts.directory &&
                 folder.baseName.empty() && folder.extension.empty(),
             shown + " then " + Shown(folder));
  const SplitPath file =
      SplitPathMbcs((parts.baseName + parts.extension).c_str());
  if (file.drive.empty()) {
    FUZZ_CHECK(file.directory.empty() && file.baseName == parts.baseName &&
                   file.extension == parts.extension,
               shown + " then " + Shown(file));
  }
  return 0;
}
