#include "extraction/extract_marked_pages.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "extraction/make_temp_name.h"
#include "extraction/report_document_error.h"
#include "profile/my_data.h"
#include "tests/core/core_fixture.h"

namespace limesifter::testing {
namespace {

const std::string kSource = "C:\\docs\\a.xdw";
const std::string kOutput = "C:\\docs\\a-抽出.xdw";

class ExtractMarkedPagesTest : public CoreTest {
 protected:
  bool Extract(std::uint32_t style = 0) {
    return ExtractMarkedPages(platform, kSource, style);
  }
  // The number of a name made and given up at once: the extraction that
  // follows begins with the next one.
  unsigned NextTempNumber() {
    std::optional<TempName> name = MakeTempName(files, "C:\\docs\\");
    if (!name) {
      ADD_FAILURE() << "no temporary name";
      return 0;
    }
    return static_cast<unsigned>(std::stoul(name->Name().substr(11)));
  }
  static std::string TempPath(unsigned number) {
    return "C:\\Temp\\tmp" + std::to_string(number) + ".xdw";
  }
  // The extractions onto temporary paths, each as "page=N path=...".
  std::vector<std::string> TempExtractions() const {
    std::vector<std::string> extractions;
    for (const std::string& call : Calls({Operation::kExtractPage})) {
      if (call.find(PathArgument(kOutput)) == std::string::npos) {
        extractions.push_back(call.substr(call.find("page=")));
      }
    }
    return extractions;
  }
};

TEST_F(ExtractMarkedPagesTest, CopiesMarkedPagesInOrderThroughOneTempPath) {
  Put(kSource, Document(10, {2, 5, 9}));

  EXPECT_TRUE(Extract());

  ASSERT_TRUE(HasFile(kOutput));
  EXPECT_EQ(Contents(Read(kOutput)),
            (std::vector<std::string>{"p2", "p5", "p9"}));
  EXPECT_EQ(TopLevelLimeNotes(Read(kOutput)), 3);  // markers kept
  EXPECT_TRUE(ui.texts.empty());

  // Later pages travel through one temporary file in TMP.
  ASSERT_EQ(files.deleted.size(), 2u);
  const std::string temp = files.deleted[0];
  EXPECT_EQ(temp.rfind("C:\\Temp\\tmp", 0), 0u) << temp;
  EXPECT_EQ(temp.substr(temp.size() - 4), ".xdw");
  EXPECT_EQ(files.deleted, (std::vector<std::string>{temp, temp}));

  // Opening a document takes a mode record of 12 bytes with option 1: the
  // library refuses any other, and a refused open makes no document ("doc=").
  EXPECT_EQ(Calls({Operation::kOpenDocument, Operation::kExtractPage,
                   Operation::kInsertDocument, Operation::kSaveDocument,
                   Operation::kCloseDocument}),
            (std::vector<std::string>{
                "DwOpenDocument " + PathArgument(kSource) + " access=0 doc=1",
                "DwExtractPage doc=1 page=2 " + PathArgument(kOutput),
                "DwOpenDocument " + PathArgument(kOutput) + " access=1 doc=2",
                "DwExtractPage doc=1 page=5 " + PathArgument(temp),
                "DwInsertDocument doc=2 position=2 " + PathArgument(temp) +
                    " inserted=1",
                "DwExtractPage doc=1 page=9 " + PathArgument(temp),
                "DwInsertDocument doc=2 position=3 " + PathArgument(temp) +
                    " inserted=1",
                "DwSaveDocument doc=2",
                "DwCloseDocument doc=2",
                "DwCloseDocument doc=1",
            }));
}

TEST_F(ExtractMarkedPagesTest, UnmarkedDocumentWritesNothingAndSaysNothing) {
  Sketch doc = Document(3);
  doc[0].annotations = {BlueNote(), LimeMarkerOfOtherType(),
                        GroupWithNestedLimeNote()};
  Put(kSource, doc);

  EXPECT_TRUE(Extract(STYLE_OMIT_MARKERS));

  EXPECT_FALSE(HasFile(kOutput));
  EXPECT_TRUE(ui.texts.empty());
  EXPECT_EQ(documents.CallCount(Operation::kExtractPage), 0u);
}

TEST_F(ExtractMarkedPagesTest, APageWithTwoMarkersIsCopiedOnceAndLosesBoth) {
  Sketch doc = Document(3, {1});
  doc[1].annotations = {BlueNote(), LimeNote("first"), LimeMarkerOfOtherType(),
                        LimeNote("second"), GroupWithNestedLimeNote()};
  Put(kSource, doc);

  EXPECT_TRUE(Extract(STYLE_OMIT_MARKERS));

  const Sketch out = Read(kOutput);
  EXPECT_EQ(Contents(out), (std::vector<std::string>{"p1", "p2"}));
  EXPECT_EQ(TopLevelLimeNotes(out), 0);
  ASSERT_EQ(out.size(), 2u);
  ASSERT_EQ(out[1].annotations.size(), 3u);
  EXPECT_EQ(out[1].annotations[0].Label(), "blue");
  EXPECT_EQ(out[1].annotations[1].Label(), "lime-other-type");
  EXPECT_EQ(out[1].annotations[2].Label(), "group");
  ASSERT_EQ(out[1].annotations[2].children.size(), 1u);
  EXPECT_EQ(out[1].annotations[2].children[0].Label(), "nested");
  EXPECT_EQ(documents.CallCount(Operation::kRemoveAnnotation), 3u);
  EXPECT_TRUE(ui.texts.empty());
  // The source is only read.
  EXPECT_EQ(TopLevelLimeNotes(Read(kSource)), 3);
}

TEST_F(ExtractMarkedPagesTest, OnlyTheOmitBitRemovesMarkers) {
  for (std::uint32_t style : {0u, 2u, 0xFFFFFFFEu}) {
    files.files.erase(kOutput);
    Put(kSource, Document(4, {1, 3}));
    EXPECT_TRUE(Extract(style));
    EXPECT_EQ(TopLevelLimeNotes(Read(kOutput)), 2) << style;
  }
}

TEST_F(ExtractMarkedPagesTest, ANoteWhoseColourCannotBeReadIsNoMarker) {
  Sketch doc = Document(3, {1});
  doc[1].annotations = {ColourlessNote()};  // read after a lime one
  doc[2].annotations = {LimeNote("lime")};
  Put(kSource, doc);
  // The third colour read (page 3's) fails.
  Fail(Operation::kGetAnnotationAttribute, 3, kDwInvalidArgument);

  EXPECT_TRUE(Extract());

  // Page 1 is lime; page 2's note has no colour; page 3's read fails.
  EXPECT_EQ(Contents(Read(kOutput)), (std::vector<std::string>{"p1"}));
  EXPECT_EQ(documents.CallCount(Operation::kGetAnnotationAttribute), 3u);
}

// One row per failing step of ten pages marked at 2, 5 and 9, with
// STYLE_OMIT_MARKERS set.
struct FailureCase {
  const char* name;
  Operation operation;
  std::uint64_t call;  // of that operation, from 1
  DwResult code;
  std::vector<std::string> messages;  // "*" stands for the code's own text
  bool answer;
  std::vector<std::string> output;    // pages of the output; empty: none
  int markers_left;
};

// By name: GoogleTest would otherwise print the bytes of the case, padding
// included, which valgrind reports as uninitialised.
void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class ExtractionFailureTest
    : public ExtractMarkedPagesTest,
      public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ExtractionFailureTest, ShowsItsMessagesInOrderAndCleansUp) {
  const FailureCase& c = GetParam();
  Sketch doc = Document(10, {2, 5, 9});
  doc[0].annotations = {BlueNote()};
  Put(kSource, doc);
  Fail(c.operation, c.call, c.code);

  EXPECT_EQ(Extract(STYLE_OMIT_MARKERS), c.answer);

  std::vector<std::string> expected;
  for (const std::string& m : c.messages) {
    expected.push_back(m == "*" ? DocumentErrorText(c.code) : m);
  }
  EXPECT_EQ(ui.texts, expected);
  if (c.output.empty()) {
    EXPECT_FALSE(HasFile(kOutput));
  } else {
    ASSERT_TRUE(HasFile(kOutput));
    EXPECT_EQ(Contents(Read(kOutput)), c.output);
    EXPECT_EQ(TopLevelLimeNotes(Read(kOutput)), c.markers_left);
  }
  EXPECT_EQ(TopLevelLimeNotes(Read(kSource)), 3);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, ExtractionFailureTest,
    ::testing::Values(
        FailureCase{"OpenSource", Operation::kOpenDocument, 1,
                    kDwFileNotFound,
                    {"*", "Unexpected error: 選択された文書を開けませんでした。"},
                    false, {}, 0},
        FailureCase{"DocumentInfo", Operation::kGetDocumentInfo, 1,
                    kDwBadFormat, {}, true, {}, 0},
        FailureCase{"PageInfoAfterFirstCopy", Operation::kGetPageInfo, 3,
                    kDwInvalidArgument, {"*"}, true, {"p2"}, 1},
        FailureCase{"AnnotationInfoBeforeAnyCopy",
                    Operation::kGetAnnotationInfo, 1, kDwAccessDenied, {"*"},
                    true, {}, 0},
        FailureCase{"FirstExtraction", Operation::kExtractPage, 1,
                    kDwFileExists,
                    {"*", "Unexpected error: 付箋の付いたページを、" + kOutput +
                              "という名前で取り出すのに失敗."},
                    true, {}, 0},
        FailureCase{"OpenOutput", Operation::kOpenDocument, 2, kDwCannotOpen,
                    {"*", "Unexpected error: 付箋の付いたページを取り出した"
                          "ファイルを開くことに失敗。"},
                    true, {"p2"}, 1},
        FailureCase{"LaterExtraction", Operation::kExtractPage, 2,
                    static_cast<DwResult>(0x80004005u),
                    {"Unexpected error: failed to get page.", "*"}, true,
                    {"p2"}, 1},
        FailureCase{"ThirdInsertion", Operation::kInsertDocument, 2,
                    kDwBadName,
                    {"Unexpected error: failed to insert document.", "*"},
                    true, {"p2", "p5"}, 2},
        FailureCase{"MarkerRemoval", Operation::kRemoveAnnotation, 2,
                    kDwTrustFailure, {"*", "Unexpected error: 付箋の削除に失敗"},
                    true, {"p2", "p5", "p9"}, 2},
        FailureCase{"Save", Operation::kSaveDocument, 1, kDwAccessDenied,
                    {"*"}, true, {"p2"}, 1}),
    [](const auto& info) { return info.param.name; });

TEST_F(ExtractMarkedPagesTest, FailedInsertionLeavesNoTemporaryFile) {
  Put(kSource, Document(3, {1, 2}));
  Fail(Operation::kInsertDocument, 1, kDwInvalidArgument);

  Extract();

  // TearDown checks that no tmp file is left; the deletion was asked for.
  ASSERT_EQ(files.deleted.size(), 1u);
  EXPECT_EQ(files.deleted[0].rfind("C:\\Temp\\tmp", 0), 0u);
}

// A temporary file that cannot be deleted is in the way of the next page's
// extraction, which then goes to the next name: it costs a name, not a page.
TEST_F(ExtractMarkedPagesTest, AnUndeletableTempFileCostsItsNameNotThePage) {
  Put(kSource, Document(4, {1, 2, 3, 4}));
  files.fail_deletes = true;

  EXPECT_TRUE(Extract());

  EXPECT_TRUE(ui.texts.empty());
  EXPECT_EQ(Contents(Read(kOutput)),
            (std::vector<std::string>{"p1", "p2", "p3", "p4"}));
  // Pages 2, 3 and 4 each left a file of their own.
  std::set<std::string> left;
  for (auto it = files.files.begin(); it != files.files.end();) {
    if (it->first.find("\\tmp") == std::string::npos) {
      ++it;
      continue;
    }
    left.insert(it->first);
    it = files.files.erase(it);
  }
  EXPECT_EQ(left.size(), 3u);
}

// Another run may make a file under the name this one chose before its
// extraction comes (and under Wine a dangling link is seen by nothing but
// that extraction): the page goes to the next free name, without a word.
TEST_F(ExtractMarkedPagesTest, ANameTakenAfterItWasChosenMovesToTheNext) {
  Put(kSource, Document(10, {2, 5, 9}));
  const unsigned next = NextTempNumber() + 1;
  for (unsigned k = next; k < next + 3; ++k) {
    files.unseen_entries.insert(TempPath(k));
  }

  EXPECT_TRUE(Extract());

  EXPECT_TRUE(ui.texts.empty());
  EXPECT_EQ(Contents(Read(kOutput)),
            (std::vector<std::string>{"p2", "p5", "p9"}));
  // Page 5 tried the taken names in turn; page 9 kept the one that worked.
  EXPECT_EQ(TempExtractions(),
            (std::vector<std::string>{
                "page=5 " + PathArgument(TempPath(next)),
                "page=5 " + PathArgument(TempPath(next + 1)),
                "page=5 " + PathArgument(TempPath(next + 2)),
                "page=5 " + PathArgument(TempPath(next + 3)),
                "page=9 " + PathArgument(TempPath(next + 3)),
            }));
}

// However often the retry meets a taken name, the user hears of it once, in
// the words of any failed later extraction, and the scan ends there.
TEST_F(ExtractMarkedPagesTest, EveryNameTakenShowsTheMessagesOnce) {
  Put(kSource, Document(10, {2, 5, 9}));
  documents.SetFaults(
      FaultPlan().FailFrom(Operation::kExtractPage, 2, kDwFileExists));

  EXPECT_TRUE(Extract(STYLE_OMIT_MARKERS));

  EXPECT_EQ(ui.texts,
            (std::vector<std::string>{"Unexpected error: failed to get page.",
                                      DocumentErrorText(kDwFileExists)}));
  EXPECT_EQ(Contents(Read(kOutput)), (std::vector<std::string>{"p2"}));
  EXPECT_EQ(TopLevelLimeNotes(Read(kOutput)), 1);  // the scan ended
  // Page 5 alone, under as many names as the bound allows, each once.
  const std::vector<std::string> tried = TempExtractions();
  EXPECT_EQ(tried.size(), 1 + kMaxTempNameClashes);
  EXPECT_EQ(std::set<std::string>(tried.begin(), tried.end()).size(),
            tried.size());
  for (const std::string& call : tried) {
    EXPECT_EQ(call.rfind("page=5 ", 0), 0u) << call;
  }
}

// TMP that no place for temporary files can be made in (/proc to root on
// POSIX) is passed over like one that is no folder: the pages go through
// the document's folder.
TEST_F(ExtractMarkedPagesTest, ATmpThatCannotHoldFilesIsPassedOver) {
  Put(kSource, Document(10, {2, 5, 9}));
  files.failing_temp_areas = {"C:\\Temp"};

  EXPECT_TRUE(Extract());

  EXPECT_TRUE(ui.texts.empty());
  EXPECT_EQ(Contents(Read(kOutput)),
            (std::vector<std::string>{"p2", "p5", "p9"}));
  ASSERT_EQ(files.deleted.size(), 2u);
  EXPECT_EQ(files.deleted[0].rfind("C:\\docs\\tmp", 0), 0u)
      << files.deleted[0];
}

TEST_F(ExtractMarkedPagesTest, WithoutATempNameOnlyTheFirstPageIsWritten) {
  Put(kSource, Document(3, {1, 3}));
  files.fail_temp_area = true;

  EXPECT_TRUE(Extract());

  EXPECT_EQ(ui.texts, (std::vector<std::string>{
                          "Unexpected error: failed to get page."}));
  EXPECT_EQ(Contents(Read(kOutput)), (std::vector<std::string>{"p1"}));
}

TEST_F(ExtractMarkedPagesTest, MessagesCarryTheApplicationName) {
  Fail(Operation::kOpenDocument, 1, kDwFileNotFound);
  Extract();
  EXPECT_EQ(ui.captions, (std::vector<std::string>{"LimeSifter", "LimeSifter"}));
}

struct CodeCase {
  std::uint32_t code;
  const char* text;
};

TEST(ReportDocumentErrorTest, EveryCodeHasItsText) {
  const CodeCase cases[] = {
      {0x80040001u, "DocuWorksがインストールされていません。"},
      {0x80040003u, "指定された操作をする権利がありません。"},
      {0x80070002u, "指定されたファイルが見つかりません。"},
      {0x80070005u, "指定されたファイルを開くことができません。"},
      {0x8007000Bu, "指定されたファイルは正しいフォーマットではありません。"},
      {0x80070050u, "指定されたファイルはすでに存在します。"},
      {0x8007007Bu, "指定されたファイルを開くことができません。"},
      {0x800E0005u, "指定されたファイルを開くことができません。"},
      {0x80004005u, "エラーが発生しました。"},
      {0x80070057u, "エラーが発生しました。"},
      {0xFFFFFFFFu, "エラーが発生しました。"},
  };
  for (const CodeCase& c : cases) {
    EXPECT_STREQ(DocumentErrorText(static_cast<DwResult>(c.code)), c.text)
        << std::hex << c.code;
  }
}

}  // namespace
}  // namespace limesifter::testing
