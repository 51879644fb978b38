// InstrumentedDocumentLibrary over the library in-process, configured from
// code: planned failures that do nothing, the record of every call, the
// documents left open, the trace.
#include "standin/standin_instrumented_library.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "standin/standin_library.h"
#include "standin/standin_memory_files.h"
#include "standin/standin_sketch.h"
#include "tests/standin/standin_test_support.h"

namespace limesifter::standin {
namespace {

// Drives the recording and failing wrapper directly, over a library whose documents live in
// memory. Calls go in through checked_, which either answers with a planned failure or passes them
// on to library_; looking at library_ and files_ behind it shows whether a failed call did
// anything. The fixture is built anew for each test, so handles and call counts start again.
// Plans, recording and tracing act on the calls made after they are set, so a test sets them
// first.
constexpr DwResult kOk = 0;
const std::string kDocument = "C:\\docs\\a.xdw";
const std::string kOther = "C:\\docs\\b.xdw";

class StandinInstrumentedTest : public ::testing::Test {
 protected:
  // The expectations below rest on these contents: kDocument has two pages, the first with two
  // notes and the second with none, and kOther has a single page.
  StandinInstrumentedTest() {
    files_.AddFolder("C:\\docs");
    files_.Put(kDocument, SketchText({{"one", {LimeNote("a"), Note(255, "b")}},
                                      {"two", {}}}));
    files_.Put(kOther, SketchText({{"three", {LimeNote("c")}}}));
  }

  // Goes through checked_, so it counts as an open and can meet a planned failure. Editing is the
  // default because the tests remove, insert and save.
  DwResult Open(const std::string& path, DwDocument* document,
                std::int32_t access = kOpenForEditing) {
    DwOpenMode mode;
    mode.access = access;
    return checked_.DwOpenDocument(path.c_str(), document, &mode);
  }
  // The recorded calls as trace lines, in the order they were made. An empty list of operations
  // means no filter rather than no calls.
  std::vector<std::string> Lines(std::vector<Operation> operations = {}) {
    std::vector<std::string> lines;
    for (const CallRecord& call : checked_.Calls(operations)) {
      lines.push_back(call.Line());
    }
    return lines;
  }

  // The order of these three matters: members are built in the order they are declared, and each
  // one takes the one before it. Moved around, a constructor would be handed an object that is not
  // built yet.
  MemoryDocumentFiles files_;
  StandinDocumentLibrary library_{files_};
  InstrumentedDocumentLibrary checked_{library_};
};

TEST_F(StandinInstrumentedTest, PlannedCallsFailOnceOrFromThenOnAndDoNothing) {
  // Page info fails from call 2 on, and call 4 matches two entries: the one for that call alone,
  // which is also the later one, wins over FailFrom. Calls 1 to 5 therefore answer ok, invalid,
  // invalid, cannot open, invalid.
  checked_.SetFaults(FaultPlan()
                         .FailCall(Operation::kOpenDocument, 1, kDwFileNotFound)
                         .FailCall(Operation::kRemoveAnnotation, 1, kDwFailure)
                         .FailFrom(Operation::kGetPageInfo, 2, kDwInvalidArgument)
                         .FailCall(Operation::kGetPageInfo, 4, kDwCannotOpen));
  DwDocument document = 0;
  EXPECT_EQ(Open(kDocument, &document), kDwFileNotFound);
  EXPECT_EQ(document, 0u);
  ASSERT_EQ(Open(kDocument, &document), kOk) << "only the first open fails";
  EXPECT_EQ(document, 1u) << "the failed open used up no handle";
  EXPECT_EQ(library_.OpenDocumentCount(), 1u);

  DwAnnotationInfo note;
  ASSERT_EQ(checked_.DwGetAnnotationInfo(document, 1, 0, 1, &note, nullptr), kOk);
  EXPECT_EQ(checked_.DwRemoveAnnotation(document, note.handle, nullptr), kDwFailure);
  DwPageInfo page;
  ASSERT_EQ(checked_.DwGetPageInfo(document, 1, &page), kOk);
  EXPECT_EQ(page.annotationCount, 2) << "the failed removal removed nothing";

  const DwResult expected[] = {kDwInvalidArgument, kDwInvalidArgument,
                               kDwCannotOpen, kDwInvalidArgument};
  for (DwResult result : expected) {  // calls 2 to 5
    EXPECT_EQ(checked_.DwGetPageInfo(document, 1, &page), result);
  }
  // Failed calls count as well: one that worked and four that were planned to fail.
  EXPECT_EQ(checked_.CallCount(Operation::kGetPageInfo), 5u);
  EXPECT_EQ(checked_.CallCount(Operation::kOpenDocument), 2u);

  // A new plan; the counts go on.
  checked_.SetFaults(FaultPlan({Fault{Operation::kGetPageInfo, 6, kDwFailure}}));
  // The new plan replaces the old one instead of adding to it. Five page info calls were made, so
  // this is call 6 and fails; call 7 works, which it would not if the earlier FailFrom were still
  // in force.
  EXPECT_EQ(checked_.DwGetPageInfo(document, 1, &page), kDwFailure);
  EXPECT_EQ(checked_.DwGetPageInfo(document, 1, &page), kOk);
  EXPECT_EQ(checked_.DwCloseDocument(document, nullptr), kOk);
}

TEST_F(StandinInstrumentedTest, RecordsEveryCallWithWhatItRead) {
  checked_.RecordCalls(true);
  checked_.SetFaults(FaultPlan().FailCall(Operation::kSaveDocument, 1, kDwFailure));
  DwDocument document = 0;
  ASSERT_EQ(Open(kDocument, &document), kOk);
  DwDocumentInfo info;
  checked_.DwGetDocumentInfo(document, &info);
  DwAnnotationInfo note;
  checked_.DwGetAnnotationInfo(document, 1, 0, 2, &note, nullptr);
  std::uint32_t colour = 0;
  checked_.DwGetAnnotationAttribute(note.handle, FILL_COLOR_ATTRIBUTE, &colour,
                                    sizeof colour, nullptr);
  // The document has two pages, so position 3 puts the new page after the last one. That makes
  // three, and the extraction of page 9 below is refused by the library itself, hence without
  // "injected" in its line.
  checked_.DwInsertDocument(document, 3, kOther.c_str(), nullptr);
  checked_.DwSaveDocument(document, nullptr);
  checked_.DwExtractPage(document, 9, "C:\\docs\\out.xdw", nullptr);
  checked_.DwCloseDocument(document, nullptr);

  const std::string handle = std::to_string(note.handle);
  // The trace doubles each backslash inside a quoted path, so one backslash of the path takes four
  // in these literals.
  EXPECT_EQ(Lines(), (std::vector<std::string>{
                         "DwOpenDocument path=\"C:\\\\docs\\\\a.xdw\" access=1 -> 0x00000000 doc=1",
                         "DwGetDocumentInfo doc=1 -> 0x00000000 pages=2",
                         "DwGetAnnotationInfo doc=1 page=1 parent=0 index=2 -> 0x00000000 annotation=" +
                             handle + " type=32794 children=0",
                         "DwGetAnnotationAttribute annotation=" + handle +
                             " name=\"%FillColor\" size=4 -> 0x00000000 value=255",
                         "DwInsertDocument doc=1 position=3 path=\"C:\\\\docs\\\\b.xdw\" -> 0x00000000 inserted=1",
                         "DwSaveDocument doc=1 -> 0x80004005 injected",
                         "DwExtractPage doc=1 page=9 path=\"C:\\\\docs\\\\out.xdw\" -> 0x80070057",
                         "DwCloseDocument doc=1 -> 0x00000000",
                     }));
  EXPECT_EQ(Lines({Operation::kSaveDocument, Operation::kCloseDocument}),
            (std::vector<std::string>{"DwSaveDocument doc=1 -> 0x80004005 injected",
                                      "DwCloseDocument doc=1 -> 0x00000000"}));
  std::vector<CallRecord> save = checked_.Calls({Operation::kSaveDocument});
  ASSERT_EQ(save.size(), 1u);
  EXPECT_TRUE(save[0].injected);
  EXPECT_EQ(save[0].arguments, "doc=1");
  // The insert changed just the open document in memory; without a save that worked, the stored
  // file keeps its two pages.
  EXPECT_EQ(files_.Get(kDocument), SketchText({{"one", {LimeNote("a"), Note(255, "b")}},
                                               {"two", {}}}))
      << "the injected save wrote nothing";
}

TEST_F(StandinInstrumentedTest, KnowsWhichDocumentsAreStillOpen) {
  DwDocument first = 0;
  DwDocument second = 0;
  DwDocument missing = 0;
  ASSERT_EQ(Open(kDocument, &first), kOk);
  ASSERT_EQ(Open(kOther, &second, kOpenForReading), kOk);
  EXPECT_EQ(Open("C:\\docs\\missing.xdw", &missing), kDwFileNotFound);
  // Asks for the list anew at each use, so the same lambda shows the state before and after a
  // close.
  auto open = [&] {
    std::vector<std::string> listed;
    for (const OpenRecord& record : checked_.OpenDocuments()) {
      listed.push_back(std::to_string(record.document) + " " + record.path);
    }
    return listed;
  };
  EXPECT_EQ(open(), (std::vector<std::string>{"1 " + kDocument, "2 " + kOther}));

  checked_.SetFaults(FaultPlan().FailCall(Operation::kCloseDocument, 1, kDwFailure));
  EXPECT_EQ(checked_.DwCloseDocument(first, nullptr), kDwFailure);
  EXPECT_EQ(open().size(), 2u) << "a close that failed closed nothing";
  EXPECT_EQ(checked_.DwCloseDocument(first, nullptr), kOk);
  EXPECT_EQ(checked_.DwCloseDocument(first, nullptr), kDwInvalidArgument);
  EXPECT_EQ(open(), std::vector<std::string>{"2 " + kOther});

  // The trace names what is left.
  testing::ScratchFolder dir;
  const std::string trace = dir.File("trace.log");
  checked_.TraceTo(trace);
  // Tracing was switched on after the calls above, so the file holds nothing but the line for the
  // document still open.
  checked_.TraceOpenDocuments();
  EXPECT_EQ(testing::ReadWholeFile(trace),
            "open-at-exit doc=2 path=\"C:\\\\docs\\\\b.xdw\"\n");
  EXPECT_EQ(checked_.DwCloseDocument(second, nullptr), kOk);
  EXPECT_TRUE(checked_.OpenDocuments().empty());
  EXPECT_EQ(library_.OpenDocumentCount(), 0u);
}

TEST_F(StandinInstrumentedTest, TraceHasTheLinesOfTheRecord) {
  testing::ScratchFolder dir;
  const std::string trace = dir.File("trace.log");
  checked_.TraceTo(trace);
  checked_.RecordCalls(true);
  DwDocument document = 0;
  ASSERT_EQ(Open(kDocument, &document), kOk);
  DwPageInfo page;
  checked_.DwGetPageInfo(document, 2, &page);
  checked_.DwCloseDocument(document, nullptr);
  std::string expected;
  for (const std::string& line : Lines()) expected += line + "\n";
  // The file is read while checked_ still exists, so the lines have to be written out by then and
  // not kept back until it is destroyed.
  EXPECT_EQ(testing::ReadWholeFile(trace), expected);
  EXPECT_NE(expected.find("DwGetPageInfo doc=1 page=2 -> 0x00000000 annotations=0\n"),
            std::string::npos)
      << expected;
}

}  // namespace
}  // namespace limesifter::standin
