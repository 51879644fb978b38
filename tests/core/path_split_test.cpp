#include "plugin/path_split.h"

#include <gtest/gtest.h>

#include <string>

namespace limesifter {
namespace {

struct SplitCase {
  const char* name;
  std::string path;
  std::string folder;
  std::string base;
  std::string extension;
};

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

TEST(PathSplitCutTest, ComponentsAreCutAt255Bytes) {
  std::string dir(300, 'd');
  SplitPath parts = SplitPathMbcs(("C:\\" + dir + "\\" +
                                   std::string(300, 'b') + ".xdw")
                                      .c_str());
  EXPECT_EQ(parts.directory.size(), 255u);
  EXPECT_EQ(parts.baseName, std::string(255, 'b'));
  EXPECT_EQ(parts.extension, ".xdw");
}

TEST(PathSplitCutTest, CutNeverSplitsADoubleByteCharacter) {
  // 254 single bytes, then "表": its lead byte would be byte 255.
  std::string base = std::string(254, 'b') + "表表";
  SplitPath parts = SplitPathMbcs(base.c_str());
  EXPECT_EQ(parts.baseName, std::string(254, 'b'));

  // 253 single bytes, then "表" fits exactly in 255 bytes.
  std::string fits = std::string(253, 'b') + "表表";
  EXPECT_EQ(SplitPathMbcs(fits.c_str()).baseName, std::string(253, 'b') + "表");
}

TEST(EndsWithSeparatorTest, TrailByteOfADoubleByteCharacterIsNoSeparator) {
  EXPECT_TRUE(EndsWithSeparator("C:\\Temp\\"));
  EXPECT_TRUE(EndsWithSeparator("/tmp/"));
  EXPECT_FALSE(EndsWithSeparator("C:\\ソ"));
  EXPECT_FALSE(EndsWithSeparator("C:\\Temp"));
  EXPECT_FALSE(EndsWithSeparator(""));
}

}  // namespace
}  // namespace limesifter
