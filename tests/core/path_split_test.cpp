/*
 * Splits sample paths with SplitPathMbcs and compares the folder, base name and extension with
 * expected strings, one generated test for each table row. The rows share one test body, so a new
 * path needs only a new SplitCase in the table of ordinary shapes or the table of long components.
 * EndsWithSeparator is checked apart from them on the same difficulty: a double-byte character
 * whose second byte equals the backslash.
 */
#include "core/text/path_split.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace limesifter {
namespace {

// Splitting loses nothing: in each row folder, base and extension joined give path again. The
// folder keeps its drive and closing separator, the extension its dot, so "C:a.xdw" becomes "C:",
// "a" and ".xdw". An absent part is an empty string.
struct SplitCase {
  // Becomes the last part of the generated test's name, so it must be unique within its table and
  // hold only letters, digits and underscores.
  const char* name;
  std::string path;
  std::string folder;
  std::string base;
  std::string extension;
};

// GoogleTest finds this by argument-dependent lookup and prints the short name instead of a dump
// of the struct's bytes.
void PrintTo(const SplitCase& c, std::ostream* out) { *out << c.name; }

class PathSplitTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(PathSplitTest, SplitsLikeTheMultibyteRuntime) {
  const SplitCase& c = GetParam();
  SplitPath parts = SplitPathMbcs(c.path.c_str());
  EXPECT_EQ(parts.Folder(), c.folder);
  EXPECT_EQ(parts.baseName, c.base);
  EXPECT_EQ(parts.extension, c.extension);
}

// "ソ" and "表" end in the byte 0x5C, the backslash.
INSTANTIATE_TEST_SUITE_P(
    Paths, PathSplitTest,
    ::testing::Values(
        SplitCase{"Plain", "C:\\docs\\a.xdw", "C:\\docs\\", "a", ".xdw"},
        SplitCase{"TwoDots", "C:\\docs\\a.b.xdw", "C:\\docs\\", "a.b", ".xdw"},
        SplitCase{"DotInDirectory", "C:\\old.docs\\report", "C:\\old.docs\\",
                  "report", ""},
        SplitCase{"EmptyBase", "C:\\docs\\.xdw", "C:\\docs\\", "", ".xdw"},
        SplitCase{"SoFolder", "C:\\ソフト\\a.xdw", "C:\\ソフト\\", "a", ".xdw"},
        SplitCase{"HyoFolderAndName", "D:\\表\\表.xdw", "D:\\表\\", "表",
                  ".xdw"},
        SplitCase{"TrailByteNotSeparator", "C:\\docs\\ソ", "C:\\docs\\", "ソ",
                  ""},
        SplitCase{"NetworkPath", "\\\\server\\share\\dir\\a.xdw",
                  "\\\\server\\share\\dir\\", "a", ".xdw"},
        SplitCase{"ForwardSlashes", "C:/docs/a.xdw", "C:/docs/", "a", ".xdw"},
        SplitCase{"MixedSeparators", "C:\\docs/sub\\a.xdw", "C:\\docs/sub\\",
                  "a", ".xdw"},
        SplitCase{"NoFolder", "a.xdw", "", "a", ".xdw"},
        SplitCase{"DriveOnly", "C:a.xdw", "C:", "a", ".xdw"},
        SplitCase{"OneByte", "a", "", "a", ""},
        SplitCase{"Empty", "", "", "", ""},
        SplitCase{"PosixPath", "/home/u/報告書.xdw", "/home/u/", "報告書",
                  ".xdw"}),
    [](const auto& info) { return info.param.name; });

// std::string(n, c) repeats a single char only, so double-byte characters and whole components
// need this. Repeat("ソ", 200) gives 400 bytes; six times a slash and 200 letters gives 6 * 201 =
// 1206. A count of zero or less gives an empty string.
std::string Repeat(const std::string& text, int times) {
  std::string repeated;
  for (int i = 0; i < times; ++i) repeated += text;
  return repeated;
}

// However long a component is, it stays whole: a folder cut short would put
// the output several folders up under a mangled name.
INSTANTIATE_TEST_SUITE_P(
    LongComponents, PathSplitTest,
    ::testing::Values(
        SplitCase{"LongDirectory", "C:\\" + std::string(300, 'd') + "\\a.xdw",
                  "C:\\" + std::string(300, 'd') + "\\", "a", ".xdw"},
        SplitCase{"PosixFoldersOver1024Bytes",
                  Repeat("/" + std::string(200, 'e'), 6) + "/報告書.xdw",
                  Repeat("/" + std::string(200, 'e'), 6) + "/", "報告書",
                  ".xdw"},
        SplitCase{"LongBaseName", "C:\\docs\\" + std::string(300, 'b') + ".xdw",
                  "C:\\docs\\", std::string(300, 'b'), ".xdw"},
        SplitCase{"LongExtension", "a." + std::string(300, 'x'), "", "a",
                  "." + std::string(300, 'x')},
        // The lead byte of "表" is byte 255 of the directory, and of the base
        // name: a cut there would have fallen inside the character.
        SplitCase{"DirectoryWithACharacterAcrossByte255",
                  "C:\\" + std::string(253, 'd') + "表\\a.xdw",
                  "C:\\" + std::string(253, 'd') + "表\\", "a", ".xdw"},
        SplitCase{"BaseNameWithACharacterAcrossByte255",
                  std::string(254, 'b') + "表表.xdw", "",
                  std::string(254, 'b') + "表表", ".xdw"},
        // Trail bytes 0x5C far beyond byte 255 are still no separators.
        SplitCase{"SoFolderOf400Bytes", "D:\\" + Repeat("ソ", 200) + "\\ソ.xdw",
                  "D:\\" + Repeat("ソ", 200) + "\\", "ソ", ".xdw"}),
    [](const auto& info) { return info.param.name; });

TEST(EndsWithSeparatorTest, TrailByteOfADoubleByteCharacterIsNoSeparator) {
  EXPECT_TRUE(EndsWithSeparator("C:\\Temp\\"));
  EXPECT_TRUE(EndsWithSeparator("/tmp/"));
  // The last byte here is 0x5C, yet it is the second half of a character. Looking at the final
  // byte alone would answer true.
  EXPECT_FALSE(EndsWithSeparator("C:\\ソ"));
  EXPECT_FALSE(EndsWithSeparator("C:\\Temp"));
  EXPECT_FALSE(EndsWithSeparator(""));
}

}  // namespace
}  // namespace limesifter
