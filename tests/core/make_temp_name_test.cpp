#include "extraction/make_temp_name.h"

#include <gtest/gtest.h>

#include "tests/fakes/fake_file_system.h"

namespace limesifter::testing {
namespace {

struct DirectoryCase {
  const char* name;
  const char* tmp;  // null: TMP unset
  const char* folder;
  bool root_exists;
  const char* expected;
};

class TempDirectoryTest : public ::testing::TestWithParam<DirectoryCase> {};

TEST_P(TempDirectoryTest, FollowsTmpThenFolderThenRootThenCurrent) {
  const DirectoryCase& c = GetParam();
  FakeFileSystem files;
  if (c.tmp != nullptr) files.environment["TMP"] = c.tmp;
  if (!c.root_exists) files.directories.erase("\\");
  EXPECT_EQ(ChooseTempDirectory(files, c.folder), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rule, TempDirectoryTest,
    ::testing::Values(
        DirectoryCase{"Tmp", "C:\\Temp", "C:\\docs\\", true, "C:\\Temp"},
        DirectoryCase{"TmpMissing", "C:\\Nowhere", "C:\\docs\\", true,
                      "C:\\docs\\"},
        DirectoryCase{"TmpEmpty", "", "C:\\docs\\", true, "C:\\docs\\"},
        DirectoryCase{"TmpUnset", nullptr, "C:\\docs\\", true, "C:\\docs\\"},
        DirectoryCase{"FolderMissing", nullptr, "C:\\gone\\", true, "\\"},
        DirectoryCase{"EmptyFolder", nullptr, "", true, "\\"},
        DirectoryCase{"NoRoot", nullptr, "C:\\gone\\", false, "C:\\work"}),
    [](const auto& info) { return info.param.name; });

TEST(MakeTempNameTest, NamesAFreshFileInTheChosenDirectory) {
  FakeFileSystem files;
  files.environment["TMP"] = "C:\\Temp";
  auto name = MakeTempName(files, "C:\\docs\\");
  ASSERT_TRUE(name.has_value());
  EXPECT_EQ(name->Name().rfind("C:\\Temp\\tmp", 0), 0u) << name->Name();
  std::string number = name->Name().substr(11);
  ASSERT_FALSE(number.empty());
  EXPECT_EQ(number.find_first_not_of("0123456789"), std::string::npos);
  EXPECT_EQ(files.open_temp_areas, 1);
  name.reset();
  EXPECT_EQ(files.open_temp_areas, 0);
}

TEST(MakeTempNameTest, SkipsNamesThatExistAndNeverRepeatsInAProcess) {
  FakeFileSystem files;
  files.directories.insert("C:\\Temp\\");
  files.environment["TMP"] = "C:\\Temp\\";  // already ends in a separator
  auto first = MakeTempName(files, "");
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->Name().rfind("C:\\Temp\\tmp", 0), 0u) << first->Name();
  unsigned n = std::stoul(first->Name().substr(11));
  // Occupy the next few numbers: the counter moves past them.
  for (unsigned k = n + 1; k <= n + 3; ++k) {
    files.files["C:\\Temp\\tmp" + std::to_string(k) + ".xdw"] = {};
  }
  auto second = MakeTempName(files, "");
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->Name(), "C:\\Temp\\tmp" + std::to_string(n + 4));
}

TEST(MakeTempNameTest, SeparatorIsAddedAfterADoubleByteTrailBackslash) {
  FakeFileSystem files;
  files.directories.insert("C:\\ソ");
  files.environment["TMP"] = "C:\\ソ";
  auto name = MakeTempName(files, "");
  ASSERT_TRUE(name.has_value());
  EXPECT_EQ(name->Name().rfind("C:\\ソ\\tmp", 0), 0u);
}

TEST(MakeTempNameTest, GivesNoNameWhenThePathWouldBeTooLong) {
  FakeFileSystem files;
  std::string deep = "C:\\" + std::string(250, 'd');
  files.directories.insert(deep);
  files.environment["TMP"] = deep;
  EXPECT_FALSE(MakeTempName(files, "").has_value());
  EXPECT_EQ(files.open_temp_areas, 0);
}

TEST(MakeTempNameTest, GivesNoNameWhenNoTempAreaCanBeMade) {
  FakeFileSystem files;
  files.fail_temp_area = true;
  EXPECT_FALSE(MakeTempName(files, "C:\\docs\\").has_value());
}

}  // namespace
}  // namespace limesifter::testing
