// What the plug-in relies on from a FileSystem: one typed suite,
// instantiated for every implementation (the platform layers and the core
// tests' fake). Paths are code page 932; names with double-byte characters
// whose trail byte is a backslash ("表" 95 5C, "ソ" 83 5C) are among them.
//
// An environment type is made afresh for every test and provides
//
//   FileSystem& files();
//   std::string Scratch();  // an existing, empty folder of the test's own
//   // Makes a file or a folder called `name` in the folder `dir`, as the
//   // system joins them (not through files()).
//   void MakeFile(const std::string& dir, const std::string& name);
//   void MakeDirectory(const std::string& dir, const std::string& name);
//   // What is in `dir`, sorted, as the system lists it.
//   std::vector<std::string> Names(const std::string& dir);
//   // Sets (nullopt: removes) an environment variable of the process, the
//   // value in code page 932; the environment restores it when it goes.
//   void SetVariable(const char* name, const std::optional<std::string>& value);
//   // The platform's temporary directory rule (below), as FileSystem
//   // documents it for that platform.
//   static TempDirectoryRule Rule();
//   // Takes the user's right to write into the folder `dir`; false when the
//   // environment cannot (root writes everywhere, Windows has no such right).
//   bool MakeReadOnly(const std::string& dir);
//   // Makes a link called `name` in `dir` that leads to nothing; false when
//   // the environment cannot.
//   bool MakeDanglingLink(const std::string& dir, const std::string& name);
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "core/ports/file_system.h"
#include "core/text/path_split.h"

namespace limesifter::testing::contract {

inline constexpr char kReport[] = "報告書";         // 95 F1 8D 90 8F 91
inline constexpr char kTable[] = "表.xdw";          // 95 5C: a trail backslash
inline constexpr char kSo[] = "ソ";                 // 83 5C: the same

// Where a platform looks for the temporary directory: the environment
// variables in order, then the source's folder (for a bare name, the current
// folder or nothing), then one fixed folder; a candidate is taken when it is
// a folder, and when `needs_write_access`, one the user may write.
struct TempDirectoryRule {
  std::vector<const char*> variables;
  bool bare_name_is_current;
  std::string last;
  bool needs_write_access;
};

template <typename Env>
class FileSystemContract : public ::testing::Test {
 protected:
  FileSystem& fs() { return env_.files(); }
  // `name` inside `dir`, joined with the file system's own separator.
  std::string Join(const std::string& dir, const std::string& name) {
    return EndsWithSeparator(dir) ? dir + name
                                  : dir + fs().PathSeparator() + name;
  }
  std::string In(const std::string& name) { return Join(env_.Scratch(), name); }

  // The scratch folder holds
  //   plain.xdw, 表.xdw, 報告書.xdw       files
  //   folder/, 報告書/, ソ/               folders
  //   報告書/表.xdw, ソ/plain.xdw         files in them
  void MakeTree() {
    const std::string scratch = env_.Scratch();
    for (const char* name : {"plain.xdw", kTable, "報告書.xdw"}) {
      env_.MakeFile(scratch, name);
    }
    for (const char* name : {"folder", kReport, kSo}) {
      env_.MakeDirectory(scratch, name);
    }
    env_.MakeFile(In(kReport), kTable);
    env_.MakeFile(In(kSo), "plain.xdw");
  }

  Env env_;
};

TYPED_TEST_SUITE_P(FileSystemContract);

// Temporary files go into folders only: not into a file, nor under a name
// that stands for nothing.
TYPED_TEST_P(FileSystemContract, ExistsAndCanHoldTempFilesTellFilesFoldersNothing) {
  this->MakeTree();
  const char sep = this->fs().PathSeparator();
  struct Case {
    std::string path;
    bool exists;
    bool folder;
  };
  const std::vector<Case> cases = {
      {this->In("plain.xdw"), true, false},
      {this->In(kTable), true, false},
      {this->In("報告書.xdw"), true, false},
      {this->In("folder"), true, true},
      {this->In("folder") + sep, true, true},
      {this->In(kReport), true, true},
      {this->In(kReport) + sep, true, true},
      {this->In(kSo), true, true},
      {this->In(kSo) + sep, true, true},
      {this->Join(this->In(kReport), kTable), true, false},
      {this->Join(this->In(kSo), "plain.xdw"), true, false},
      {this->env_.Scratch(), true, true},
      {this->In("missing.xdw"), false, false},
      {this->In("missing"), false, false},
      {this->In("報告"), false, false},  // a prefix of a name
      {this->In("plain"), false, false},
      {this->Join(this->In("missing"), "plain.xdw"), false, false},
      {this->Join(this->In("folder"), "plain.xdw"), false, false},
      {"", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(this->fs().Exists(c.path), c.exists);
    EXPECT_EQ(this->fs().CanHoldTempFiles(c.path), c.folder);
  }
}

// A link that leads nowhere is still in the way of a file made under its
// name: it exists, as nothing else.
TYPED_TEST_P(FileSystemContract, ADanglingLinkExists) {
  if (!this->env_.MakeDanglingLink(this->env_.Scratch(), "tmp1.xdw")) {
    GTEST_SKIP() << "this environment cannot make a dangling link";
  }
  EXPECT_TRUE(this->fs().Exists(this->In("tmp1.xdw")));
  EXPECT_FALSE(this->fs().CanHoldTempFiles(this->In("tmp1.xdw")));
  EXPECT_FALSE(this->fs().Exists(this->In("tmp2.xdw")));
}

TYPED_TEST_P(FileSystemContract, DeleteFileRemovesFilesOnly) {
  this->MakeTree();
  struct Case {
    std::string path;
    bool deleted;
  };
  const std::vector<Case> cases = {
      {this->In(kTable), true},
      {this->In(kTable), false},  // already gone
      {this->Join(this->In(kReport), kTable), true},
      {this->In("folder"), false},
      {this->In(kSo), false},
      {this->In("missing.xdw"), false},
      {this->Join(this->In("missing"), "plain.xdw"), false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(this->fs().DeleteFile(c.path), c.deleted);
    EXPECT_FALSE(this->fs().Exists(c.path) && c.deleted);
  }
  std::vector<std::string> left = {"folder", "plain.xdw", kSo, kReport,
                                   "報告書.xdw"};
  std::sort(left.begin(), left.end());
  EXPECT_EQ(this->env_.Names(this->env_.Scratch()), left);
  EXPECT_TRUE(this->env_.Names(this->In(kReport)).empty());
  EXPECT_TRUE(this->fs().CanHoldTempFiles(this->In(kSo)));
}

// Each variable of the rule is read from the process environment as it is at
// the time of the call, in code page 932; an empty one is passed over.
TYPED_TEST_P(FileSystemContract, TempDirectoryCandidatesReadTheProcessEnvironment) {
  const TempDirectoryRule rule = TypeParam::Rule();
  const std::string folder = this->env_.Scratch();
  struct Case {
    const char* label;
    std::optional<std::string> value;
  };
  const std::vector<Case> cases = {
      {"unset", std::nullopt},
      {"empty", std::string()},
      {"plain", std::string("C:\\Temp")},
      {"double-byte", std::string("C:\\報告書\\ソ")},
      {"unset again", std::nullopt},
  };
  for (const char* variable : rule.variables) {
    for (const char* other : rule.variables) {
      this->env_.SetVariable(other, std::nullopt);
    }
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(variable) + ", " + c.label);
      this->env_.SetVariable(variable, c.value);
      std::vector<std::string> expected;
      if (c.value && !c.value->empty()) expected.push_back(*c.value);
      expected.push_back(folder);
      expected.push_back(rule.last);
      EXPECT_EQ(this->fs().TempDirectoryCandidates(folder), expected);
    }
  }
}

// The area is the folder itself or a folder directly inside it; a file made
// there and deleted again leaves nothing, and closing the area leaves the
// folder as it was before (an area of its own goes, left files and all; the
// folder itself, when it is the area, keeps everything).
TYPED_TEST_P(FileSystemContract, TempAreaIsInsideTheFolderAndLeavesNothing) {
  this->MakeTree();
  const char sep = this->fs().PathSeparator();
  const std::vector<std::string> dirs = {
      this->env_.Scratch(), this->env_.Scratch() + sep, this->In(kReport),
      this->In(kSo), this->In(kSo) + sep};
  for (const std::string& dir : dirs) {
    SCOPED_TRACE(dir);
    const std::vector<std::string> before = this->env_.Names(dir);
    std::optional<std::string> area = this->fs().OpenTempArea(dir);
    ASSERT_TRUE(area.has_value());
    EXPECT_TRUE(this->fs().CanHoldTempFiles(*area));
    const bool own = *area != dir;
    if (own) {
      ASSERT_EQ(area->compare(0, dir.size(), dir), 0) << *area;
      std::string rest = area->substr(dir.size());
      if (!EndsWithSeparator(dir)) {
        ASSERT_FALSE(rest.empty());
        EXPECT_EQ(rest[0], sep) << *area;
        rest.erase(0, 1);
      }
      EXPECT_FALSE(rest.empty()) << *area;
      EXPECT_EQ(rest.find(sep), std::string::npos) << "directly inside";
    }
    // A temporary file comes and goes, as the extraction makes and deletes it.
    this->env_.MakeFile(*area, "tmp1.xdw");
    EXPECT_TRUE(this->fs().Exists(this->Join(*area, "tmp1.xdw")));
    EXPECT_TRUE(this->fs().DeleteFile(this->Join(*area, "tmp1.xdw")));
    // One that was left behind.
    this->env_.MakeFile(*area, "tmp2.xdw");
    this->fs().CloseTempArea(*area);
    std::vector<std::string> expected = before;
    if (!own) {
      expected.push_back("tmp2.xdw");
      std::sort(expected.begin(), expected.end());
    } else {
      EXPECT_FALSE(this->fs().Exists(*area)) << "the area is gone";
    }
    EXPECT_EQ(this->env_.Names(dir), expected);
    if (!own) this->fs().DeleteFile(this->Join(dir, "tmp2.xdw"));
  }
}

TYPED_TEST_P(FileSystemContract, TempAreasOpenAtOnceAreClosedApart) {
  const std::string dir = this->env_.Scratch();
  std::optional<std::string> first = this->fs().OpenTempArea(dir);
  std::optional<std::string> second = this->fs().OpenTempArea(dir);
  ASSERT_TRUE(first.has_value());
  ASSERT_TRUE(second.has_value());
  this->env_.MakeFile(*second, "tmp1.xdw");
  this->fs().CloseTempArea(*first);
  EXPECT_TRUE(this->fs().CanHoldTempFiles(*second));
  EXPECT_TRUE(this->fs().Exists(this->Join(*second, "tmp1.xdw")));
  EXPECT_TRUE(this->fs().DeleteFile(this->Join(*second, "tmp1.xdw")));
  this->fs().CloseTempArea(*second);
  EXPECT_TRUE(this->env_.Names(dir).empty());
}

// The candidates in the rule's order: set variables with their values (empty
// ones skipped), the folder, the fixed folder; variables of other platforms
// play no part.
TYPED_TEST_P(FileSystemContract, TempDirectoryCandidatesFollowThePlatformRule) {
  this->MakeTree();
  const TempDirectoryRule rule = TypeParam::Rule();
  const std::string folder = this->In(kReport);
  struct Case {
    const char* label;
    std::optional<std::string> tmp, tmpdir;
    std::string folder;
  };
  const std::vector<Case> cases = {
      {"both set", this->In(kSo), this->In("folder"), folder},
      {"TMP only", this->In(kSo), std::nullopt, folder},
      {"TMPDIR only", std::nullopt, this->In("folder"), folder},
      {"both empty", std::string(), std::string(), folder},
      {"neither, bare name", std::nullopt, std::nullopt, ""},
      {"TMP missing", this->In("missing"), std::nullopt, folder},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    this->env_.SetVariable("TMP", c.tmp);
    this->env_.SetVariable("TMPDIR", c.tmpdir);
    std::vector<std::string> expected;
    for (const char* variable : rule.variables) {
      const auto& value = std::string(variable) == "TMP" ? c.tmp : c.tmpdir;
      if (value && !value->empty()) expected.push_back(*value);
    }
    if (!c.folder.empty()) {
      expected.push_back(c.folder);
    } else if (rule.bare_name_is_current) {
      expected.push_back(this->fs().CurrentDirectory());
    }
    expected.push_back(rule.last);
    EXPECT_EQ(this->fs().TempDirectoryCandidates(c.folder), expected);
  }
}

TYPED_TEST_P(FileSystemContract, ReadOnlyFolderFollowsTheWriteCheck) {
  this->MakeTree();
  const std::string dir = this->In(kSo);
  if (!this->env_.MakeReadOnly(dir)) {
    GTEST_SKIP() << "this environment cannot take the right to write";
  }
  EXPECT_EQ(this->fs().CanHoldTempFiles(dir),
            !TypeParam::Rule().needs_write_access);
  EXPECT_TRUE(this->fs().CanHoldTempFiles(this->In(kReport)));
}

// The fixed last candidate (the root on Windows, /tmp on POSIX) is a folder
// that may hold temporary files, and the current directory, where the rule
// falls back to, is there. Whether the tests may write into the current
// directory depends on where they run: only a rule that asks nothing but
// "is it a folder" is asked about it.
TYPED_TEST_P(FileSystemContract, LastCandidateAndCurrentDirectoryAreFolders) {
  const TempDirectoryRule rule = TypeParam::Rule();
  const char sep = this->fs().PathSeparator();
  EXPECT_TRUE(sep == '/' || sep == '\\') << sep;
  EXPECT_EQ(this->fs().TempDirectoryCandidates("").back(), rule.last);
  EXPECT_TRUE(this->fs().CanHoldTempFiles(rule.last)) << rule.last;
  const std::string current = this->fs().CurrentDirectory();
  EXPECT_TRUE(this->fs().Exists(current)) << current;
  if (!rule.needs_write_access) {
    EXPECT_TRUE(this->fs().CanHoldTempFiles(current)) << current;
  }
}

REGISTER_TYPED_TEST_SUITE_P(FileSystemContract,
                            ExistsAndCanHoldTempFilesTellFilesFoldersNothing,
                            ADanglingLinkExists,
                            DeleteFileRemovesFilesOnly,
                            TempDirectoryCandidatesReadTheProcessEnvironment,
                            TempAreaIsInsideTheFolderAndLeavesNothing,
                            TempAreasOpenAtOnceAreClosedApart,
                            TempDirectoryCandidatesFollowThePlatformRule,
                            ReadOnlyFolderFollowsTheWriteCheck,
                            LastCandidateAndCurrentDirectoryAreFolders);

}  // namespace limesifter::testing::contract
