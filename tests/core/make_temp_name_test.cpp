#include "extraction/make_temp_name.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/fakes/fake_file_system.h"

namespace limesifter::testing {
namespace {

// One choice of the temporary directory. Windows cases start from the fake's
// own folders; POSIX cases from a home folder, /tmp and a read-only root.
struct DirectoryCase {
  const char* name;
  TempRule rule;
  const char* tmp;     // null: TMP unset
  const char* tmpdir;  // null: TMPDIR unset
  const char* folder;  // as the path splits: empty for a bare name
  std::vector<std::string> missing;    // folders taken away
  std::vector<std::string> read_only;  // folders the user may not write
  const char* expected;
};

// By name, not by the bytes of the case (padding included).
void PrintTo(const DirectoryCase& c, std::ostream* out) { *out << c.name; }

// The number of a name "...\\tmp<number>".
unsigned Number(const TempName& name) {
  return static_cast<unsigned>(
      std::stoul(name.Name().substr(name.Name().rfind("tmp") + 3)));
}

std::string TempPath(unsigned number) {
  return "C:\\Temp\\tmp" + std::to_string(number) + ".xdw";
}

class TempDirectoryTest : public ::testing::TestWithParam<DirectoryCase> {};

TEST_P(TempDirectoryTest, TakesThePlatformsFirstUsableCandidate) {
  const DirectoryCase& c = GetParam();
  FakeFileSystem files;
  files.temp_rule = c.rule;
  if (c.rule == TempRule::kPosix) {
    files.directories = {"/",         "/tmp",          "/var/tmp",
                         "/home/u",   "/home/u/docs/", "/home/u/tmp"};
    files.read_only_directories = {"/"};
    files.current_directory = "/home/u";
  }
  if (c.tmp != nullptr) files.environment["TMP"] = c.tmp;
  if (c.tmpdir != nullptr) files.environment["TMPDIR"] = c.tmpdir;
  for (const std::string& dir : c.missing) files.directories.erase(dir);
  for (const std::string& dir : c.read_only) {
    files.read_only_directories.insert(dir);
  }
  files.files["C:\\Temp\\a.xdw"] = {};
  EXPECT_EQ(ChooseTempDirectory(files, c.folder), c.expected);
}

constexpr TempRule kWin = TempRule::kWindows;
constexpr TempRule kPosix = TempRule::kPosix;

INSTANTIATE_TEST_SUITE_P(
    Rule, TempDirectoryTest,
    ::testing::Values(
        // Windows: TMP, the folder, the root, each when it is a directory;
        // else the current directory. Nothing asks whether it is writable.
        DirectoryCase{"Tmp", kWin, "C:\\Temp", nullptr, "C:\\docs\\", {}, {},
                      "C:\\Temp"},
        DirectoryCase{"TmpMissing", kWin, "C:\\Nowhere", nullptr, "C:\\docs\\",
                      {}, {}, "C:\\docs\\"},
        DirectoryCase{"TmpAFile", kWin, "C:\\Temp\\a.xdw", nullptr, "C:\\docs\\",
                      {}, {}, "C:\\docs\\"},
        DirectoryCase{"TmpEmpty", kWin, "", nullptr, "C:\\docs\\", {}, {},
                      "C:\\docs\\"},
        DirectoryCase{"TmpUnset", kWin, nullptr, nullptr, "C:\\docs\\", {}, {},
                      "C:\\docs\\"},
        DirectoryCase{"TmpdirIgnored", kWin, nullptr, "C:\\Temp", "C:\\docs\\",
                      {}, {}, "C:\\docs\\"},
        DirectoryCase{"ReadOnlyTmpTaken", kWin, "C:\\Temp", nullptr, "C:\\docs\\",
                      {}, {"C:\\Temp"}, "C:\\Temp"},
        DirectoryCase{"FolderMissing", kWin, nullptr, nullptr, "C:\\gone\\", {},
                      {}, "\\"},
        DirectoryCase{"EmptyFolder", kWin, nullptr, nullptr, "", {}, {}, "\\"},
        DirectoryCase{"NoRoot", kWin, nullptr, nullptr, "C:\\gone\\", {"\\"}, {},
                      "C:\\work"},
        // POSIX: TMP, TMPDIR, the folder (the current one for a bare name),
        // /tmp, each when the user may write there; else the current one.
        DirectoryCase{"PosixTmp", kPosix, "/var/tmp", "/home/u/tmp",
                      "/home/u/docs/", {}, {}, "/var/tmp"},
        DirectoryCase{"PosixTmpdir", kPosix, nullptr, "/home/u/tmp",
                      "/home/u/docs/", {}, {}, "/home/u/tmp"},
        DirectoryCase{"PosixReadOnlyTmp", kPosix, "/var/tmp", "/home/u/tmp",
                      "/home/u/docs/", {}, {"/var/tmp"}, "/home/u/tmp"},
        DirectoryCase{"PosixTmpdirMissing", kPosix, nullptr, "/nowhere",
                      "/home/u/docs/", {}, {}, "/home/u/docs/"},
        DirectoryCase{"PosixVariablesEmpty", kPosix, "", "", "/home/u/docs/",
                      {}, {}, "/home/u/docs/"},
        DirectoryCase{"PosixBareName", kPosix, nullptr, nullptr, "", {}, {},
                      "/home/u"},
        DirectoryCase{"PosixReadOnlyFolder", kPosix, nullptr, nullptr,
                      "/home/u/docs/", {}, {"/home/u/docs/"}, "/tmp"},
        DirectoryCase{"PosixBareNameReadOnlyCurrent", kPosix, nullptr, nullptr,
                      "", {}, {"/home/u"}, "/tmp"},
        DirectoryCase{"PosixFolderMissing", kPosix, nullptr, nullptr,
                      "/home/u/gone/", {}, {}, "/tmp"},
        DirectoryCase{"PosixNothingWritable", kPosix, "/var/tmp", nullptr,
                      "/home/u/docs/", {}, {"/var/tmp", "/home/u/docs/", "/tmp"},
                      "/home/u"}),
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
  EXPECT_EQ(files.open_temp_areas, 0);
}

// Whatever stands under the next names is passed over: a file, a folder, a
// link that leads nowhere.
TEST(MakeTempNameTest, PassesOverEveryKindOfEntry) {
  FakeFileSystem files;
  files.environment["TMP"] = "C:\\Temp";
  const unsigned n = Number(MakeTempName(files, "").value());
  files.files[TempPath(n + 1)] = {};
  files.directories.insert(TempPath(n + 2));
  files.dangling_links.insert(TempPath(n + 3));
  EXPECT_EQ(Number(MakeTempName(files, "").value()), n + 4);
}

// Runs started together get process ids close together (Windows hands them
// out in fours), and each run's counter begins afresh: their first names
// must still lie far apart, or the runs reach for the same files.
TEST(MakeTempNameTest, RunsWithNearbyIdsBeginFarApart) {
  for (std::uint32_t first_id : {0x20u, 0x4E8u, 0x1F40u, 0x1E240u}) {
    SCOPED_TRACE(first_id);
    std::vector<unsigned> numbers;
    for (std::uint32_t k = 0; k < 8; ++k) {
      FakeFileSystem files;
      files.environment["TMP"] = "C:\\Temp";
      files.temp_name_seed = first_id + 4 * k;
      numbers.push_back(Number(MakeTempName(files, "").value()));
    }
    for (std::size_t a = 0; a < numbers.size(); ++a) {
      for (std::size_t b = a + 1; b < numbers.size(); ++b) {
        const unsigned apart = numbers[a] > numbers[b]
                                   ? numbers[a] - numbers[b]
                                   : numbers[b] - numbers[a];
        // Around the end of the numbers as well.
        EXPECT_GE(std::min(apart, kMaxTempNameTries - apart), 1000u)
            << numbers[a] << " and " << numbers[b];
      }
    }
  }
}

// Whatever the seed, a process's names run through every number once before
// any comes again, one up each time.
TEST(TempNumberTest, RunsThroughEveryNumberOnceFromTheSeed) {
  for (std::uint32_t seed : {0u, 1u, 0x4E8u, 0x7FFFu, 0xFFFFFFFFu}) {
    SCOPED_TRACE(seed);
    std::vector<bool> seen(kMaxTempNameTries + 1, false);
    for (unsigned step = 0; step < kMaxTempNameTries; ++step) {
      const unsigned number = TempNumber(seed, step);
      ASSERT_GE(number, 1u);
      ASSERT_LE(number, kMaxTempNameTries);
      ASSERT_FALSE(seen[number]) << number;
      seen[number] = true;
      EXPECT_EQ(TempNumber(seed, step + 1), number % kMaxTempNameTries + 1);
    }
  }
}

// A candidate that can hold temporary files by its looks, but where no place
// for them can be made (/proc to root on POSIX), is passed over like any
// other; the current directory comes last.
struct AreaCase {
  const char* name;
  TempRule rule;
  std::vector<std::string> failing;
  const char* expected;  // where the name lies; null: no name
};

void PrintTo(const AreaCase& c, std::ostream* out) { *out << c.name; }

class FailingAreaTest : public ::testing::TestWithParam<AreaCase> {};

TEST_P(FailingAreaTest, GoesOnToTheNextCandidate) {
  const AreaCase& c = GetParam();
  FakeFileSystem files;
  files.temp_rule = c.rule;
  files.environment["TMP"] = c.rule == TempRule::kPosix ? "/proc" : "C:\\Temp";
  files.environment["TMPDIR"] = "/home/u/tmp";
  files.directories.insert({"/proc", "/tmp", "/home/u/tmp", "/home/u/docs/"});
  const std::string folder =
      c.rule == TempRule::kPosix ? "/home/u/docs/" : "C:\\docs\\";
  files.failing_temp_areas.insert(c.failing.begin(), c.failing.end());
  {
    std::optional<TempName> name = MakeTempName(files, folder);
    if (c.expected == nullptr) {
      EXPECT_FALSE(name.has_value());
    } else {
      ASSERT_TRUE(name.has_value());
      const std::string dir = name->Name().substr(0, name->Name().rfind("tmp"));
      EXPECT_EQ(dir, c.expected);
      EXPECT_EQ(files.open_temp_areas, 1);
    }
  }
  EXPECT_EQ(files.open_temp_areas, 0);
}

constexpr TempRule kWindowsRule = TempRule::kWindows;
constexpr TempRule kPosixRule = TempRule::kPosix;

INSTANTIATE_TEST_SUITE_P(
    Candidates, FailingAreaTest,
    ::testing::Values(
        AreaCase{"Tmp", kWindowsRule, {"C:\\Temp"}, "C:\\docs\\"},
        AreaCase{"TmpAndFolder", kWindowsRule, {"C:\\Temp", "C:\\docs\\"},
                 "\\"},
        AreaCase{"AllCandidates", kWindowsRule,
                 {"C:\\Temp", "C:\\docs\\", "\\"}, "C:\\work\\"},
        AreaCase{"Everywhere", kWindowsRule,
                 {"C:\\Temp", "C:\\docs\\", "\\", "C:\\work"}, nullptr},
        AreaCase{"PosixTmp", kPosixRule, {"/proc"}, "/home/u/tmp\\"},
        AreaCase{"PosixTmpAndTmpdir", kPosixRule, {"/proc", "/home/u/tmp"},
                 "/home/u/docs/"},
        AreaCase{"PosixAllCandidates", kPosixRule,
                 {"/proc", "/home/u/tmp", "/home/u/docs/", "/tmp"},
                 "C:\\work\\"},
        AreaCase{"NoneFails", kPosixRule, {}, "/proc\\"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace limesifter::testing
