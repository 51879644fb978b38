// The stand-in xdwapi.dll on Windows, reached by ordinal as the module
// reaches it: a save replaces only the file that was opened. Another file
// moved to the document's name, or another folder to its folder's, between
// the opening and the save is left as it is, and the save answers 0x80070050;
// a file moved over the document's own is refused while it is open.
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "docuworks/api_document_library.h"
#include "platform/win32/windows_api.h"
#include "tests/support/win32_scratch_folder.h"
#include "tests/support/win32_whole_file.h"

namespace limesifter::testing {
namespace {

constexpr DwResult kOk = 0;
constexpr char kKeep[] = "someone else's file\n";
constexpr char kDocument[] =
    "{\"standin-document\": 1, \"pages\": ["
    "{\"content\": \"one\", \"annotations\": [{\"type\": 32794, "
    "\"attributes\": {\"%FillColor\": 12779421}}]},"
    "{\"content\": \"two\", \"annotations\": []}]}\n";

struct Swap {
  const char* name;
  // Done between the opening and the save, in the scratch folder `root`;
  // false when the system would not do it.
  std::function<bool(const std::string& root)> make;
  const char* kept;      // where someone else's file must be found as it was
  const char* original;  // where the opened file must be, unchanged
};

void PrintTo(const Swap& c, std::ostream* out) { *out << c.name; }

const Swap kSwaps[] = {
    {"AnotherFileMovedOverIt",
     [](const std::string& root) {
       return WriteWholeFile(root + "\\new.xdw", kKeep) &&
              ::MoveFileExA((root + "\\docs\\out.xdw").c_str(),
                            (root + "\\moved.xdw").c_str(), 0) &&
              ::MoveFileExA((root + "\\new.xdw").c_str(),
                            (root + "\\docs\\out.xdw").c_str(), 0);
     },
     "docs\\out.xdw", "moved.xdw"},
    {"TheFolderForAnother",
     [](const std::string& root) {
       if (!::MoveFileExA((root + "\\docs").c_str(),
                          (root + "\\docs.moved").c_str(), 0) ||
           !::CreateDirectoryA((root + "\\docs").c_str(), nullptr)) {
         return false;
       }
       return WriteWholeFile(root + "\\docs\\out.xdw", kKeep);
     },
     "docs\\out.xdw", "docs.moved\\out.xdw"},
};

class Win32StandinSaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(::CreateDirectoryA((scratch_ / "docs").c_str(), nullptr));
    path_ = scratch_ / "docs\\out.xdw";
    ASSERT_TRUE(WriteWholeFile(path_, kDocument));
    DwOpenMode mode;
    mode.access = kOpenForEditing;
    ASSERT_EQ(api_.DwOpenDocument(path_.c_str(), &document_, &mode), kOk);
    // Something for the save to write: the first page's marker goes.
    DwAnnotationInfo info;
    ASSERT_EQ(api_.DwGetAnnotationInfo(document_, 1, 0, 1, &info, nullptr), kOk);
    ASSERT_EQ(api_.DwRemoveAnnotation(document_, info.handle, nullptr), kOk);
  }
  void TearDown() override {
    if (document_ != 0) api_.DwCloseDocument(document_, nullptr);
  }

  // Names below the scratch folder that a save may have left.
  std::vector<std::string> Leftovers() const {
    std::vector<std::string> left;
    for (const std::string& folder : {scratch_.path(), scratch_ / "docs"}) {
      WIN32_FIND_DATAA found;
      HANDLE search = ::FindFirstFileA((folder + "\\~*").c_str(), &found);
      if (search == INVALID_HANDLE_VALUE) continue;
      do {
        left.push_back(found.cFileName);
      } while (::FindNextFileA(search, &found));
      ::FindClose(search);
    }
    return left;
  }

  ScratchFolder scratch_;
  ApiDocumentLibrary api_;
  std::string path_;
  DwDocument document_ = 0;
};

class Win32StandinSaveSwapTest : public Win32StandinSaveTest,
                                 public ::testing::WithParamInterface<Swap> {};

TEST_P(Win32StandinSaveSwapTest, LeavesWhatTookTheNameAlone) {
  const Swap& c = GetParam();
  ASSERT_TRUE(c.make(scratch_.path())) << "error " << ::GetLastError();
  EXPECT_EQ(api_.DwSaveDocument(document_, nullptr), kDwFileExists);
  EXPECT_EQ(ReadWholeFile(scratch_ / c.kept), kKeep);
  if (*c.original) {
    EXPECT_EQ(ReadWholeFile(scratch_ / c.original), kDocument);
  }
  EXPECT_EQ(Leftovers(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Cases, Win32StandinSaveSwapTest, ::testing::ValuesIn(kSwaps),
                         [](const auto& info) { return info.param.name; });

// Left alone, the save replaces the file it opened, and then the one it
// wrote; the document's own file stays free to be read meanwhile.
TEST_F(Win32StandinSaveTest, ReplacesTheFileItOpenedAndThenTheOneItWrote) {
  ASSERT_EQ(api_.DwSaveDocument(document_, nullptr), kOk);
  std::optional<std::string> saved = ReadWholeFile(path_);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->find("12779421"), std::string::npos) << *saved;
  ASSERT_EQ(api_.DwSaveDocument(document_, nullptr), kOk);
  EXPECT_EQ(ReadWholeFile(path_), saved);
  EXPECT_EQ(scratch_.Names(), std::vector<std::string>{"docs"});
  EXPECT_EQ(Leftovers(), std::vector<std::string>{});
}

// The open document keeps its file open: while it is, no other file can be
// moved over it, and the save then replaces what it read.
TEST_F(Win32StandinSaveTest, NoFileIsMovedOverItWhileItIsOpen) {
  ASSERT_TRUE(WriteWholeFile(scratch_ / "new.xdw", kKeep));
  EXPECT_FALSE(::MoveFileExA((scratch_ / "new.xdw").c_str(), path_.c_str(),
                             MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(api_.DwSaveDocument(document_, nullptr), kOk);
  EXPECT_EQ(ReadWholeFile(scratch_ / "new.xdw"), kKeep);
  EXPECT_NE(ReadWholeFile(path_), kDocument);
}

}  // namespace
}  // namespace limesifter::testing
