#include "extraction/extract_marked_pages.h"

#include <gtest/gtest.h>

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
};

TEST_F(ExtractMarkedPagesTest, CopiesMarkedPagesInOrderThroughOneTempPath) {
  files.files[kSource] = Document(10, {2, 5, 9});

  EXPECT_TRUE(Extract());

  ASSERT_TRUE(HasFile(kOutput));
  EXPECT_EQ(Contents(files.files[kOutput]),
            (std::vector<std::string>{"p2", "p5", "p9"}));
  EXPECT_EQ(TopLevelLimeNotes(files.files[kOutput]), 3);  // markers kept
  EXPECT_TRUE(ui.texts.empty());

  auto calls = documents.Calls({"DwOpenDocument", "DwExtractPage",
                                "DwInsertDocument", "DwSaveDocument",
                                "DwCloseDocument"});
  ASSERT_EQ(calls.size(), 10u);
  EXPECT_EQ(calls[0], "DwOpenDocument path=" + kSource +
                          " access=0 size=12 option=1 doc=1");
  EXPECT_EQ(calls[1], "DwExtractPage doc=1 page=2 path=" + kOutput);
  EXPECT_EQ(calls[2], "DwOpenDocument path=" + kOutput +
                          " access=1 size=12 option=1 doc=2");
  // Later pages travel through one temporary file in TMP.
  const std::string extract5 = calls[3];
  const std::string temp = extract5.substr(extract5.find("path=") + 5);
  EXPECT_EQ(extract5, "DwExtractPage doc=1 page=5 path=" + temp);
  EXPECT_EQ(temp.rfind("C:\\Temp\\tmp", 0), 0u) << temp;
  EXPECT_EQ(temp.substr(temp.size() - 4), ".xdw");
  EXPECT_EQ(calls[4], "DwInsertDocument doc=2 position=2 path=" + temp);
  EXPECT_EQ(calls[5], "DwExtractPage doc=1 page=9 path=" + temp);
  EXPECT_EQ(calls[6], "DwInsertDocument doc=2 position=3 path=" + temp);
  EXPECT_EQ(calls[7], "DwSaveDocument doc=2");
  EXPECT_EQ(calls[8], "DwCloseDocument doc=2");
  EXPECT_EQ(calls[9], "DwCloseDocument doc=1");
  EXPECT_EQ(files.deleted, (std::vector<std::string>{temp, temp}));
}

TEST_F(ExtractMarkedPagesTest, UnmarkedDocumentWritesNothingAndSaysNothing) {
  FakeDocument doc = Document(3);
  doc.pages[0].annotations = {BlueNote(), LimeMarkerOfOtherType(),
                              GroupWithNestedLimeNote()};
  files.files[kSource] = doc;

  EXPECT_TRUE(Extract(STYLE_OMIT_MARKERS));

  EXPECT_FALSE(HasFile(kOutput));
  EXPECT_TRUE(ui.texts.empty());
  EXPECT_EQ(documents.CallCount("DwExtractPage"), 0);
}

TEST_F(ExtractMarkedPagesTest, APageWithTwoMarkersIsCopiedOnceAndLosesBoth) {
  FakeDocument doc = Document(3, {1});
  doc.pages[1].annotations = {BlueNote(), LimeNote("first"),
                              LimeMarkerOfOtherType(), LimeNote("second"),
                              GroupWithNestedLimeNote()};
  files.files[kSource] = doc;

  EXPECT_TRUE(Extract(STYLE_OMIT_MARKERS));

  const FakeDocument& out = files.files[kOutput];
  EXPECT_EQ(Contents(out), (std::vector<std::string>{"p1", "p2"}));
  EXPECT_EQ(TopLevelLimeNotes(out), 0);
  ASSERT_EQ(out.pages[1].annotations.size(), 3u);
  EXPECT_EQ(out.pages[1].annotations[0].label, "blue");
  EXPECT_EQ(out.pages[1].annotations[1].label, "lime-other-type");
  EXPECT_EQ(out.pages[1].annotations[2].label, "group");
  EXPECT_EQ(out.pages[1].annotations[2].children[0].label, "nested");
  EXPECT_EQ(documents.CallCount("DwRemoveAnnotation"), 3);
  // The source is only read.
  EXPECT_EQ(TopLevelLimeNotes(files.files[kSource]), 3);
}

TEST_F(ExtractMarkedPagesTest, OnlyTheOmitBitRemovesMarkers) {
  for (std::uint32_t style : {0u, 2u, 0xFFFFFFFEu}) {
    files.files.erase(kOutput);
    files.files[kSource] = Document(4, {1, 3});
    EXPECT_TRUE(Extract(style));
    EXPECT_EQ(TopLevelLimeNotes(files.files[kOutput]), 2) << style;
  }
}

TEST_F(ExtractMarkedPagesTest, ANoteWhoseColourCannotBeReadIsNoMarker) {
  FakeDocument doc = Document(3, {1});
  doc.pages[1].annotations = {ColourlessNote()};  // read after a lime one
  doc.pages[2].annotations = {LimeNote()};
  files.files[kSource] = doc;
  // The third colour read (page 3's) fails.
  documents.FailCall("DwGetAnnotationAttribute", 3, kDwInvalidArgument);

  EXPECT_TRUE(Extract());

  // Page 1 is lime; page 2's note has no colour; page 3's read fails.
  EXPECT_EQ(Contents(files.files[kOutput]), (std::vector<std::string>{"p1"}));
}

// One row per failing step of ten pages marked at 2, 5 and 9, with
// STYLE_OMIT_MARKERS set.
struct FailureCase {
  const char* name;
  const char* operation;
  int nth;
  DwResult code;
  std::vector<std::string> messages;  // "*" stands for the code's own text
  bool answer;
  std::vector<std::string> output;    // pages of the output; empty: none
  int markers_left;
};

class ExtractionFailureTest
    : public ExtractMarkedPagesTest,
      public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ExtractionFailureTest, ShowsItsMessagesInOrderAndCleansUp) {
  const FailureCase& c = GetParam();
  FakeDocument doc = Document(10, {2, 5, 9});
  doc.pages[0].annotations = {BlueNote()};
  files.files[kSource] = doc;
  documents.FailCall(c.operation, c.nth, c.code);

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
    EXPECT_EQ(Contents(files.files[kOutput]), c.output);
    EXPECT_EQ(TopLevelLimeNotes(files.files[kOutput]), c.markers_left);
  }
  EXPECT_EQ(TopLevelLimeNotes(files.files[kSource]), 3);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, ExtractionFailureTest,
    ::testing::Values(
        FailureCase{"OpenSource", "DwOpenDocument", 1, kDwFileNotFound,
                    {"*", "Unexpected error: 選択された文書を開けませんでした。"},
                    false, {}, 0},
        FailureCase{"DocumentInfo", "DwGetDocumentInfo", 1, kDwBadFormat,
                    {}, true, {}, 0},
        FailureCase{"PageInfoAfterFirstCopy", "DwGetPageInfo", 3,
                    kDwInvalidArgument, {"*"}, true, {"p2"}, 1},
        FailureCase{"AnnotationInfoBeforeAnyCopy", "DwGetAnnotationInfo", 1,
                    kDwAccessDenied, {"*"}, true, {}, 0},
        FailureCase{"FirstExtraction", "DwExtractPage", 1, kDwFileExists,
                    {"*", "Unexpected error: 付箋の付いたページを、" + kOutput +
                              "という名前で取り出すのに失敗."},
                    true, {}, 0},
        FailureCase{"OpenOutput", "DwOpenDocument", 2, kDwCannotOpen,
                    {"*", "Unexpected error: 付箋の付いたページを取り出した"
                          "ファイルを開くことに失敗。"},
                    true, {"p2"}, 1},
        FailureCase{"LaterExtraction", "DwExtractPage", 2,
                    static_cast<DwResult>(0x80004005u),
                    {"Unexpected error: failed to get page.", "*"}, true,
                    {"p2"}, 1},
        FailureCase{"ThirdInsertion", "DwInsertDocument", 2, kDwBadName,
                    {"Unexpected error: failed to insert document.", "*"},
                    true, {"p2", "p5"}, 2},
        FailureCase{"MarkerRemoval", "DwRemoveAnnotation", 2, kDwTrustFailure,
                    {"*", "Unexpected error: 付箋の削除に失敗"}, true,
                    {"p2", "p5", "p9"}, 2},
        FailureCase{"Save", "DwSaveDocument", 1, kDwAccessDenied, {"*"}, true,
                    {"p2"}, 1}),
    [](const auto& info) { return info.param.name; });

TEST_F(ExtractMarkedPagesTest, FailedInsertionLeavesNoTemporaryFile) {
  files.files[kSource] = Document(3, {1, 2});
  documents.FailCall("DwInsertDocument", 1, kDwInvalidArgument);

  Extract();

  // TearDown checks that no tmp file is left; the deletion was asked for.
  ASSERT_EQ(files.deleted.size(), 1u);
  EXPECT_EQ(files.deleted[0].rfind("C:\\Temp\\tmp", 0), 0u);
}

TEST_F(ExtractMarkedPagesTest, AnUndeletableTempFileFailsTheNextPageOnly) {
  files.files[kSource] = Document(4, {1, 2, 3, 4});
  files.fail_deletes = true;

  EXPECT_TRUE(Extract());

  // Page 3 cannot be extracted onto the file page 2 left behind.
  EXPECT_EQ(ui.texts,
            (std::vector<std::string>{"Unexpected error: failed to get page.",
                                      DocumentErrorText(kDwFileExists)}));
  EXPECT_EQ(Contents(files.files[kOutput]),
            (std::vector<std::string>{"p1", "p2"}));
  for (auto it = files.files.begin(); it != files.files.end();) {
    it = it->first.find("\\tmp") != std::string::npos ? files.files.erase(it)
                                                       : std::next(it);
  }
}

TEST_F(ExtractMarkedPagesTest, WithoutATempNameOnlyTheFirstPageIsWritten) {
  files.files[kSource] = Document(3, {1, 3});
  files.fail_temp_area = true;

  EXPECT_TRUE(Extract());

  EXPECT_EQ(ui.texts, (std::vector<std::string>{
                          "Unexpected error: failed to get page."}));
  EXPECT_EQ(Contents(files.files[kOutput]), (std::vector<std::string>{"p1"}));
}

TEST_F(ExtractMarkedPagesTest, MessagesCarryTheApplicationName) {
  documents.FailCall("DwOpenDocument", 1, kDwFileNotFound);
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
