// Files through the ANSI functions, on real folders of the prefix: names of
// code page 932 (trail bytes that are backslashes included), the
// environment, the current directory, and temporary names made straight in
// the chosen directory.
#include "platform/win32/win32_file_system.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "extraction/make_temp_name.h"
#include "platform/win32/windows_api.h"
#include "tests/support/win32_scratch_folder.h"
#include "tests/support/win32_whole_file.h"

namespace limesifter::testing {
namespace {

using win32::Win32FileSystem;

// "表" is 95 5C and "ソ" 83 5C: their second byte is a backslash.
constexpr char kKanjiFile[] = "表.xdw";
constexpr char kKanjiFolder[] = "ソフト";

class Win32FileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(scratch.path().empty());
    ASSERT_TRUE(WriteWholeFile(scratch / "plain.xdw", "x"));
    ASSERT_TRUE(WriteWholeFile(scratch / kKanjiFile, "y"));
    ASSERT_TRUE(::CreateDirectoryA((scratch / "folder").c_str(), nullptr));
    ASSERT_TRUE(::CreateDirectoryA((scratch / kKanjiFolder).c_str(), nullptr));
    ASSERT_TRUE(
        WriteWholeFile(scratch / kKanjiFolder + "\\" + kKanjiFile, "z"));
  }

  ScratchFolder scratch;
  Win32FileSystem files;
};

TEST_F(Win32FileSystemTest, ExistsAndCanHoldTempFilesTellFilesFoldersAndNothing) {
  struct Case {
    std::string path;
    bool exists;
    bool folder;
  };
  const std::vector<Case> cases = {
      {scratch / "plain.xdw", true, false},
      {scratch / "PLAIN.XDW", true, false},  // names ignore case
      {scratch / kKanjiFile, true, false},
      {scratch / "folder", true, true},
      {scratch / "folder\\", true, true},
      {scratch / kKanjiFolder, true, true},
      {scratch / kKanjiFolder + "\\" + kKanjiFile, true, false},
      {scratch / "missing.xdw", false, false},
      {scratch / "missing\\plain.xdw", false, false},
      {scratch.path(), true, true},
      {"", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(files.Exists(c.path), c.exists);
    EXPECT_EQ(files.CanHoldTempFiles(c.path), c.folder);
  }
}

TEST_F(Win32FileSystemTest, DeleteFileRemovesFilesOnly) {
  struct Case {
    std::string path;
    bool deleted;
  };
  const std::vector<Case> cases = {
      {scratch / kKanjiFile, true},
      {scratch / kKanjiFile, false},  // already gone
      {scratch / kKanjiFolder + "\\" + kKanjiFile, true},
      {scratch / "folder", false},
      {scratch / "missing.xdw", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(files.DeleteFile(c.path), c.deleted);
  }
  EXPECT_FALSE(files.Exists(scratch / kKanjiFile));
  EXPECT_TRUE(files.CanHoldTempFiles(scratch / "folder"));
  EXPECT_TRUE(files.CanHoldTempFiles(scratch / kKanjiFolder));
  EXPECT_TRUE(files.Exists(scratch / "plain.xdw"));
}

// TMP as the process has it at the time of the call, double-byte characters
// and values longer than a first guess of room included; an empty one is
// passed over.
TEST(Win32EnvironmentTest, TempDirectoryCandidatesReadTmpFromTheProcessEnvironment) {
  struct Case {
    const char* label;
    std::optional<std::string> value;
  };
  const std::vector<Case> cases = {
      {"unset", std::nullopt},
      {"empty", std::string()},
      {"plain", std::string("C:\\Temp")},
      {"kanji", std::string("C:\\表\\ソフト")},
      {"longer than the first buffer", std::string(300, 'a')},
      {"much longer", std::string(5000, 'b') + "表"},
  };
  const std::string folder = "C:\\docs\\";
  Win32FileSystem files;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_TRUE(::SetEnvironmentVariableA(
        "TMP", c.value ? c.value->c_str() : nullptr));
    std::vector<std::string> expected;
    if (c.value && !c.value->empty()) expected.push_back(*c.value);
    expected.push_back(folder);
    expected.push_back("\\");
    EXPECT_EQ(files.TempDirectoryCandidates(folder), expected);
  }
  ::SetEnvironmentVariableA("TMP", nullptr);
}

TEST_F(Win32FileSystemTest, CurrentDirectoryIsTheProcessOwn) {
  char saved[MAX_PATH];
  ASSERT_GT(::GetCurrentDirectoryA(sizeof saved, saved), 0u);
  for (const std::string& dir :
       {scratch.path(), scratch / kKanjiFolder, scratch / "folder"}) {
    SCOPED_TRACE(dir);
    ASSERT_TRUE(::SetCurrentDirectoryA(dir.c_str()));
    EXPECT_EQ(files.CurrentDirectory(), dir);
  }
  ::SetCurrentDirectoryA(saved);
}

TEST_F(Win32FileSystemTest, RootSeparatorAndTempAreaAreWindowsOwn) {
  // The last candidate is the root of the current drive, a folder.
  EXPECT_EQ(files.TempDirectoryCandidates("").back(), "\\");
  EXPECT_EQ(files.PathSeparator(), '\\');
  EXPECT_TRUE(files.CanHoldTempFiles("\\"));
  // The area is the directory itself, and closing it touches nothing.
  EXPECT_EQ(files.OpenTempArea(scratch.path()), scratch.path());
  files.CloseTempArea(scratch.path());
  EXPECT_TRUE(files.Exists(scratch / "plain.xdw"));
  EXPECT_TRUE(files.CanHoldTempFiles(scratch / "folder"));
}

// The temporary name is "tmp<number>" straight in TMP's directory: no folder
// of its own is made, nothing is left behind, and a taken number is skipped.
TEST_F(Win32FileSystemTest, TempNamesGoStraightIntoTmp) {
  ScratchFolder tmp;
  ASSERT_TRUE(::SetEnvironmentVariableA("TMP", tmp.path().c_str()));
  std::string first_name;
  {
    std::optional<TempName> first = MakeTempName(files, scratch.path());
    ASSERT_TRUE(first.has_value());
    first_name = first->Name();
    const std::string prefix = tmp.path() + "\\tmp";
    ASSERT_EQ(first_name.compare(0, prefix.size(), prefix), 0) << first_name;
    const std::string number = first_name.substr(prefix.size());
    ASSERT_FALSE(number.empty());
    EXPECT_EQ(number.find_first_not_of("0123456789"), std::string::npos);
    EXPECT_TRUE(tmp.Names().empty());
  }
  EXPECT_TRUE(tmp.Names().empty());

  // The next numbers in turn are taken: they are passed over. The numbers
  // start where the process id puts them and wrap around after the last.
  const std::string prefix = tmp.path() + "\\tmp";
  auto after = [](unsigned number) { return number % kMaxTempNameTries + 1; };
  unsigned next = after(std::stoul(first_name.substr(prefix.size())));
  ASSERT_TRUE(WriteWholeFile(prefix + std::to_string(next) + ".xdw", ""));
  ASSERT_TRUE(
      WriteWholeFile(prefix + std::to_string(after(next)) + ".xdw", ""));
  {
    std::optional<TempName> second = MakeTempName(files, scratch.path());
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->Name(), prefix + std::to_string(after(after(next))));
  }
  EXPECT_EQ(tmp.Names().size(), 2u);

  // TMP naming no directory: the document's folder is used.
  ASSERT_TRUE(::SetEnvironmentVariableA("TMP", (tmp / "missing").c_str()));
  {
    std::optional<TempName> third =
        MakeTempName(files, scratch / kKanjiFolder);
    ASSERT_TRUE(third.has_value());
    const std::string in_folder = scratch / kKanjiFolder + "\\tmp";
    EXPECT_EQ(third->Name().compare(0, in_folder.size(), in_folder), 0)
        << third->Name();
  }
  ::SetEnvironmentVariableA("TMP", nullptr);
}

}  // namespace
}  // namespace limesifter::testing
