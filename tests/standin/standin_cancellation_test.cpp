// The library's cancellation, as the host's signal handler requests it: every
// call but closing refused, a file being written abandoned and removed, and
// the planned signals of the fault list raised at the moment they name.
#include "standin/standin_cancellation.h"

#include <signal.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "standin/standin_files.h"
#include "standin/standin_instrumented_library.h"
#include "standin/standin_library.h"
#include "standin/standin_memory_files.h"
#include "standin/standin_sketch.h"
#include "tests/standin/standin_test_support.h"

namespace limesifter::standin {
namespace {

using testing::ReadWholeFile;
using testing::ScratchFolder;
using testing::WriteWholeFile;

// Requests cancellation at chosen moments and checks both the answers and the files that remain.
// One Cancellation is shared by address: a test or a signal handler calls Request on it, and the
// library and the system's files that hold its address answer kDwCancelled. The first test uses
// the library over files in memory, the second writes real files through SystemDocumentFiles
// alone, and the third joins library, real files and fault plan with a real signal. A request
// stays in force for the calls after it, so each case starts with a new Cancellation.
constexpr DwResult kOk = 0;
const Sketch kPages = {{"one", {LimeNote("a"), Note(255, "b")}}, {"two", {}}};

TEST(StandinCancellationTest, RefusesEveryCallButClosingAndChangesNothing) {
  MemoryDocumentFiles files;
  files.AddFolder("C:\\docs");
  const std::string path = "C:\\docs\\a.xdw";
  files.Put(path, SketchText(kPages));
  Cancellation cancellation;
  StandinDocumentLibrary library(files, &cancellation);
  DwOpenMode edit;
  edit.access = kOpenForEditing;
  DwDocument document = 0;
  // The document and the note are fetched before the request, since afterwards neither could be
  // had.
  ASSERT_EQ(library.DwOpenDocument(path.c_str(), &document, &edit), kOk);
  DwAnnotationInfo note;
  ASSERT_EQ(library.DwGetAnnotationInfo(document, 1, 0, 1, &note, nullptr), kOk);

  cancellation.Request();
  DwDocumentInfo document_info;
  DwPageInfo page_info;
  DwAnnotationInfo annotation_info;
  std::uint32_t colour = 7;
  DwDocument another = 0;
  // Each call gets a live handle, an existing page and good records, so the cancellation is the
  // only reason left to refuse. The rows share one document and run in order: had the removal and
  // the save both gone through, the file compared below would differ.
  const struct {
    const char* name;
    std::function<DwResult()> call;
  } calls[] = {
      {"open", [&] { return library.DwOpenDocument(path.c_str(), &another, &edit); }},
      {"document info", [&] { return library.DwGetDocumentInfo(document, &document_info); }},
      {"page info", [&] { return library.DwGetPageInfo(document, 1, &page_info); }},
      {"annotation info",
       [&] {
         return library.DwGetAnnotationInfo(document, 1, 0, 1, &annotation_info,
                                            nullptr);
       }},
      {"attribute",
       [&] {
         return library.DwGetAnnotationAttribute(note.handle, FILL_COLOR_ATTRIBUTE,
                                                 &colour, 4, nullptr);
       }},
      {"remove", [&] { return library.DwRemoveAnnotation(document, note.handle, nullptr); }},
      {"insert", [&] { return library.DwInsertDocument(document, 1, path.c_str(), nullptr); }},
      {"extract", [&] { return library.DwExtractPage(document, 1, "C:\\docs\\b.xdw", nullptr); }},
      {"save", [&] { return library.DwSaveDocument(document, nullptr); }},
  };
  for (const auto& c : calls) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.call(), kDwCancelled);
  }
  EXPECT_EQ(another, 0u);
  EXPECT_EQ(document_info.pageCount, 0) << "no record is written";
  EXPECT_EQ(colour, 7u);
  // The extraction named b.xdw, so a.xdw alone means that no new file was put in place.
  EXPECT_EQ(files.Paths(), std::vector<std::string>{path});
  EXPECT_EQ(ReadSketch(files, path), kPages);

  // Closing lets go, so that whoever cleans up after the cancellation can.
  EXPECT_EQ(library.DwCloseDocument(document, nullptr), kOk);
  EXPECT_EQ(library.OpenDocumentCount(), 0u);
}

// Each way a file is written, cancelled after its first block: the old file
// as it was, nothing new left beside it.
TEST(StandinCancellationTest, FileBeingWrittenIsAbandonedAndRemoved) {
  ScratchFolder dir;
  const std::string path = dir.File("a.xdw");
  const std::string text = SketchText(kPages);
  ASSERT_TRUE(WriteWholeFile(path, text));
  const struct {
    const char* name;
    std::function<DwResult(SystemDocumentFiles&, const FileWriter&)> write;
  } ways[] = {
      {"replacing the file opened",
       [&](SystemDocumentFiles& files, const FileWriter& write) {
         // The held file from Read goes to Replace along with the path, and stays owned here until
         // Replace has returned.
         std::string bytes;
         std::unique_ptr<HeldFile> held;
         DwResult r = files.Read(path, &bytes, &held);
         return DwFailed(r) ? r : files.Replace(path, held.get(), write);
       }},
      {"replacing whatever is there",
       [&](SystemDocumentFiles& files, const FileWriter& write) {
         return files.Replace(path, nullptr, write);
       }},
      {"creating",
       [&](SystemDocumentFiles& files, const FileWriter& write) {
         return files.Create(dir.File("b.xdw"), write);
       }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    Cancellation cancellation;
    SystemDocumentFiles files(&cancellation);
    const std::string block(65536, ' ');
    EXPECT_EQ(way.write(files,
                        [&](ByteSink& sink) {
                          // The writer neither checks for the request nor returns a result. It
                          // goes on writing, and Replace or Create has to notice and answer
                          // kDwCancelled by itself.
                          sink.Write(block.data(), block.size());
                          cancellation.Request();
                          sink.Write(block.data(), block.size());
                        }),
              kDwCancelled);
    EXPECT_EQ(ReadWholeFile(path), text);
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"a.xdw"});
  }
}

// The handler a host would install, for the cancellation of one test.
Cancellation* g_cancellation = nullptr;
int g_signals = 0;
// A handler of this kind gets only the signal number, so it reaches the cancellation through
// g_cancellation, which must be set before the signal can come.
extern "C" void RequestCancellation(int) {
  ++g_signals;
  g_cancellation->Request();
}

// Installs the handler for SIGUSR1 while it lives and then puts back the earlier one; by default
// that signal would end the process. It works through globals, so only one may exist at a time,
// and the cancellation must outlive it.
class SignalHandler {
 public:
  explicit SignalHandler(Cancellation& cancellation) {
    g_cancellation = &cancellation;
    g_signals = 0;
    struct sigaction action = {};
    action.sa_handler = RequestCancellation;
    sigemptyset(&action.sa_mask);
    sigaction(SIGUSR1, &action, &previous_);
  }
  ~SignalHandler() { sigaction(SIGUSR1, &previous_, nullptr); }

 private:
  struct sigaction previous_;
};

// The fault list's signals: a save and an extraction raise theirs once the
// new file has all its bytes, which is then given up; any other call as it
// begins, so that it is the first to be refused.
TEST(StandinCancellationTest, PlannedSignalComesWhereItIsPlanned) {
  const struct {
    const char* name;
    Operation operation;
  } cases[] = {
      {"save", Operation::kSaveDocument},
      {"extraction", Operation::kExtractPage},
      {"page info", Operation::kGetPageInfo},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder dir;
    const std::string path = dir.File("a.xdw");
    const std::string text = SketchText(kPages);
    ASSERT_TRUE(WriteWholeFile(path, text));
    Cancellation cancellation;
    // Declared after the cancellation, so that it is destroyed first, and before any planned
    // signal can be raised.
    SignalHandler handler(cancellation);
    SystemDocumentFiles files(&cancellation);
    StandinDocumentLibrary library(files, &cancellation);
    InstrumentedDocumentLibrary checked(library, &cancellation);
    checked.SetFaults(FaultPlan().RaiseDuring(c.operation, 1, SIGUSR1));
    checked.RecordCalls(true);
    DwOpenMode edit;
    edit.access = kOpenForEditing;
    DwDocument document = 0;
    ASSERT_EQ(checked.DwOpenDocument(path.c_str(), &document, &edit), kOk);
    DwPageInfo info;
    // The calls run as page info, extraction, save, and the one with the signal is the first
    // refused. In the extraction row page info still answers kOk, then the extraction and the save
    // are both cancelled.
    EXPECT_EQ(checked.DwGetPageInfo(document, 1, &info),
              c.operation == Operation::kGetPageInfo ? kDwCancelled : kOk);
    const std::string extracted = dir.File("b.xdw");
    EXPECT_EQ(checked.DwExtractPage(document, 1, extracted.c_str(), nullptr),
              c.operation == Operation::kSaveDocument ? kOk : kDwCancelled);
    EXPECT_EQ(checked.DwSaveDocument(document, nullptr), kDwCancelled);
    EXPECT_EQ(g_signals, 1);
    EXPECT_EQ(checked.DwCloseDocument(document, nullptr), kOk);
    EXPECT_EQ(ReadWholeFile(path), text);
    // Only in the save row does the extraction finish before the signal, so b.xdw stays there; in
    // the other two it was given up or refused.
    const std::vector<std::string> left =
        c.operation == Operation::kSaveDocument
            ? std::vector<std::string>{"a.xdw", "b.xdw"}
            : std::vector<std::string>{"a.xdw"};
    EXPECT_EQ(dir.Names(), left);
    EXPECT_FALSE(checked.Calls().back().injected) << "the call was made";
  }
}

}  // namespace
}  // namespace limesifter::standin
