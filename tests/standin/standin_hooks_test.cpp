// What a whole process sees: injected failures and the call trace, read from
// the environment once, and file permissions for a user who is not root. Each
// case runs the probe (standin_probe.cpp) as a process of its own.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/standin/standin_test_support.h"

namespace limesifter::standin::testing {
namespace {

// Runs scripts of commands in a probe process and compares the lines it prints, its error output,
// and the trace or document files it leaves. Faults and trace are passed as environment variables
// of that one process, so each setting needs a run of its own. A command may make more than one
// library call, so printed lines and trace lines match one to one only where each command makes a
// single call. Scripts number documents by the order of their open commands, failed ones included,
// while the trace shows the library's handles.
constexpr const char* kFaults = "LIMESIFTER_STANDIN_FAULTS";
constexpr const char* kTrace = "LIMESIFTER_STANDIN_TRACE";
// The exit status by which the probe says it could not change to another user; the permission test
// then skips instead of failing.
constexpr int kCannotDropPrivileges = 77;

Sketch OnePage(const char* content, std::vector<SketchAnnotation> annotations = {}) {
  return {{content, std::move(annotations)}};
}

// Splits a file at its newlines and drops them. Two lines that both end in a newline give two
// entries with no empty third, an empty line in the middle is kept, and a last line without a
// newline still counts. A file that cannot be read gives no lines, which the size checks in the
// tests then report.
std::vector<std::string> Lines(const std::string& path) {
  std::vector<std::string> lines;
  std::optional<std::string> text = ReadWholeFile(path);
  if (!text) return lines;
  std::size_t start = 0;
  while (start < text->size()) {
    std::size_t end = text->find('\n', start);
    if (end == std::string::npos) end = text->size();
    lines.push_back(text->substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

TEST(StandinHooksTest, InjectedFailuresHitTheNamedCallsAndChangeNothing) {
  ScratchFolder dir;
  std::string doc = WriteDocument(dir, "doc.xdw", OnePage("one"));
  std::string add = WriteDocument(dir, "add.xdw", OnePage("add"));
  std::string trace = dir.File("trace.log");
  std::optional<std::string> before = ReadWholeFile(doc);
  // The third open gets handle 2, because the injected second one gave none: pages 2 is therefore
  // refused, and close 3 closes what the trace calls doc=2. Each fault counts the calls of its own
  // function, so only the second insert fails and the first and third add a page each, 1 + 2 = 3.
  ProbeRun run = RunProbe(
      {"open " + doc + " 1", "open " + add + " 0", "open " + add + " 0",
       "insert 1 2 " + add, "insert 1 2 " + add, "insert 1 2 " + add,
       "pages 1", "save 1", "pages 2", "close 1", "close 3"},
      {{kFaults,
        "DwInsertDocument:2:0x80004005, DwSaveDocument:1:0x80070005,"
        "DwOpenDocument:2:0x80070002"},
       {kTrace, trace}});
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.lines, (std::vector<std::string>{
                           "0x00000000",           // open doc
                           "0x80070002",           // 2nd open: injected
                           "0x00000000",           // 3rd open
                           "0x00000000",           // insert
                           "0x80004005",           // 2nd insert: injected
                           "0x00000000",           // 3rd insert
                           "0x00000000 pages=3",   // one page + two inserted
                           "0x80070005",           // save: injected
                           "0x80070057",           // the failed open gave none
                           "0x00000000", "0x00000000"}));
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(ReadWholeFile(doc), before) << "the injected save wrote nothing";

  std::vector<std::string> lines = Lines(trace);
  // Eleven commands make one call each, so a trace line has the same index as its command. A
  // document still open at exit would have added a twelfth.
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[1], "DwOpenDocument path=\"" + add +
                          "\" access=0 -> 0x80070002 injected");
  EXPECT_EQ(lines[4], "DwInsertDocument doc=1 position=2 path=\"" + add +
                          "\" -> 0x80004005 injected");
  EXPECT_EQ(lines[7], "DwSaveDocument doc=1 -> 0x80070005 injected");
  EXPECT_EQ(lines[10], "DwCloseDocument doc=2 -> 0x00000000")
      << "the injected open used up no handle; nothing was left open, so "
         "nothing is reported at exit";
}

TEST(StandinHooksTest, MalformedFaultListIsIgnoredWithOneWarning) {
  ScratchFolder dir;
  std::string doc = WriteDocument(dir, "doc.xdw", OnePage("one"));
  // Each starts with a well-formed entry that would make the first
  // DwGetDocumentInfo fail if any of the list were used.
  const char* lists[] = {
      "DwGetDocumentInfo:1:0x80004005,DwFrobnicate:1:1",
      "DwGetDocumentInfo:1:0x80004005,DwGetPageInfo:1",
      "DwGetDocumentInfo:1:0x80004005,DwGetPageInfo:0:1",
      "DwGetDocumentInfo:1:0x80004005,DwGetPageInfo:1:0x1FFFFFFFF",
      "DwGetDocumentInfo:1:0x80004005,",
  };
  // The lists go wrong in turn with an unknown function, a missing code, a call number of 0, a
  // code wider than 32 bits and an empty last entry. One bad entry must discard the good one
  // before it too.
  for (const char* list : lists) {
    SCOPED_TRACE(list);
    ProbeRun run = RunProbe(
        {"open " + doc + " 0", "pages 1", "pages 1", "pages 1"},
        {{kFaults, list}});
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(run.lines,
              (std::vector<std::string>{"0x00000000", "0x00000000 pages=1",
                                        "0x00000000 pages=1",
                                        "0x00000000 pages=1"}));
    ASSERT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1)
        << run.errors;
    EXPECT_NE(run.errors.find(kFaults), std::string::npos) << run.errors;
  }
}

TEST(StandinHooksTest, FaultListIsReadOnceAtTheFirstCall) {
  ScratchFolder dir;
  std::string doc = WriteDocument(dir, "doc.xdw", OnePage("one"));
  // Set after the first call: too late.
  ProbeRun late = RunProbe({"open " + doc + " 0",
                            std::string("setenv ") + kFaults +
                                " DwGetDocumentInfo:1:0x80004005",
                            "pages 1"});
  // The middle line is the setenv command's own answer; the page count after it succeeds although
  // the variable now names that very call.
  EXPECT_EQ(late.lines, (std::vector<std::string>{"0x00000000", "0x00000000",
                                                  "0x00000000 pages=1"}));
  // Cleared after the first call: still in force.
  ProbeRun cleared = RunProbe(
      {"open " + doc + " 0", std::string("setenv ") + kFaults + " x",
       "pages 1"},
      {{kFaults, "DwGetDocumentInfo:1:0x80004005"}});
  // The value x is no valid list and would bring a warning if it were read, so the empty error
  // output checked next adds to what the injected failure shows.
  EXPECT_EQ(cleared.lines,
            (std::vector<std::string>{"0x00000000", "0x00000000",
                                      "0x80004005"}));
  EXPECT_EQ(cleared.errors, "") << "the later value is never looked at";
}

TEST(StandinHooksTest, TraceHasEveryCallAndTheDocumentsLeftOpen) {
  ScratchFolder dir;
  std::string a = WriteDocument(dir, "a.xdw", Sketch{{"1", {}}, {"2", {}}});
  WriteDocument(dir, u8"報告書.xdw", OnePage("j", {LimeNote()}));
  // The script gets the name in the encoding that callers of the C functions use, while the file
  // on disk and the trace have it in UTF-8.
  std::string japanese = dir.path() + "/" + "報告書.xdw";  // code page 932
  std::string japanese_utf8 = dir.File(u8"報告書.xdw");
  std::string out = dir.File("out.xdw");
  std::string missing = dir.File("missing.xdw");
  std::string trace = dir.File("trace.log");
  // Eight commands give ten trace lines: remove first lists the annotation to get its handle, and
  // document 2, left open, is reported at exit. The open of a missing file gets a line but no doc
  // number.
  ProbeRun run = RunProbe({"open " + a + " 0", "open " + japanese + " 1",
                           "pages 1", "count 1 2", "extract 1 2 " + out,
                           "close 1", "open " + missing + " 0", "remove 2 1 1"},
                          {{kTrace, trace}});
  ASSERT_EQ(run.status, 0) << run.errors;

  std::vector<std::string> lines = Lines(trace);
  ASSERT_EQ(lines.size(), 10u);
  std::smatch found;
  // The handle cannot be known in advance, so it is taken from the listing and then demanded in
  // the removal's line, which shows that both calls mean the same annotation.
  ASSERT_TRUE(std::regex_match(
      lines[7], found,
      std::regex("DwGetAnnotationInfo doc=2 page=1 parent=0 index=1 -> "
                 "0x00000000 annotation=([0-9]+) type=32794 children=0")))
      << lines[7];
  std::string handle = found[1];
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "DwOpenDocument path=\"" + a +
                           "\" access=0 -> 0x00000000 doc=1",
                       "DwOpenDocument path=\"" + japanese_utf8 +
                           "\" access=1 -> 0x00000000 doc=2",
                       "DwGetDocumentInfo doc=1 -> 0x00000000 pages=2",
                       "DwGetPageInfo doc=1 page=2 -> 0x00000000 annotations=0",
                       "DwExtractPage doc=1 page=2 path=\"" + out +
                           "\" -> 0x00000000",
                       "DwCloseDocument doc=1 -> 0x00000000",
                       "DwOpenDocument path=\"" + missing +
                           "\" access=0 -> 0x80070002",
                       lines[7],
                       "DwRemoveAnnotation doc=2 annotation=" + handle +
                           " -> 0x00000000",
                       "open-at-exit doc=2 path=\"" + japanese_utf8 + "\"",
                   }));
}

TEST(StandinHooksTest, TraceShowsWhatEachCallRead) {
  ScratchFolder dir;
  std::string doc = WriteDocument(
      dir, "doc.xdw",
      OnePage("one", {Group({LimeNote()}), LimeNote()}));
  std::string trace = dir.File("trace.log");
  ProbeRun run = RunProbe({"open " + doc + " 1", "colour 1 1 2", "colour 1 1 1",
                           "remove 1 1 1", "count 1 1", "save 1", "close 1"},
                          {{kTrace, trace}});
  ASSERT_EQ(run.status, 0) << run.errors;
  // Index 1 is the group and index 2 the lime note beside it. Asking the group for a fill colour
  // is refused, although the note inside it has one. Removing the group takes that inner note
  // along, which leaves a count of 1.
  EXPECT_EQ(run.lines, (std::vector<std::string>{
                           "0x00000000", "0x00000000 colour=12779421",
                           "0x80070057", "0x00000000", "0x00000000 count=1",
                           "0x00000000", "0x00000000"}));
  std::vector<std::string> lines = Lines(trace);
  // The two colour commands and remove each list the annotation before their own call, so seven
  // commands make 7 + 3 = 10 lines. The test must stop on any other number, since the loop uses
  // the line's index in the ten patterns.
  ASSERT_EQ(lines.size(), 10u);
  const std::regex patterns[] = {
      std::regex("DwOpenDocument path=\"" + doc +
                 "\" access=1 -> 0x00000000 doc=1"),
      std::regex("DwGetAnnotationInfo doc=1 page=1 parent=0 index=2 -> "
                 "0x00000000 annotation=[0-9]+ type=32794 children=0"),
      std::regex("DwGetAnnotationAttribute annotation=[0-9]+ "
                 "name=\"%FillColor\" size=4 -> 0x00000000 value=12779421"),
      std::regex("DwGetAnnotationInfo doc=1 page=1 parent=0 index=1 -> "
                 "0x00000000 annotation=[0-9]+ type=32790 children=1"),
      std::regex("DwGetAnnotationAttribute annotation=[0-9]+ "
                 "name=\"%FillColor\" size=4 -> 0x80070057"),
      std::regex("DwGetAnnotationInfo doc=1 page=1 parent=0 index=1 -> "
                 "0x00000000 annotation=[0-9]+ type=32790 children=1"),
      std::regex("DwRemoveAnnotation doc=1 annotation=[0-9]+ -> 0x00000000"),
      std::regex("DwGetPageInfo doc=1 page=1 -> 0x00000000 annotations=1"),
      std::regex("DwSaveDocument doc=1 -> 0x00000000"),
      std::regex("DwCloseDocument doc=1 -> 0x00000000"),
  };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_TRUE(std::regex_match(lines[i], patterns[i])) << lines[i];
  }
  EXPECT_EQ(ReadDocument(doc),
            (SketchDocument{{}, OnePage("one", {LimeNote()})}));
}

// Permissions as a user who is not root (root passes every permission check).
TEST(StandinHooksTest, RefusedAccessAnswersCannotOpenAndKeepsTheOldFile) {
  ScratchFolder dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);  // open to the probe's user
  std::string secret = WriteDocument(dir, "secret.xdw", OnePage("s"));
  ASSERT_EQ(::chmod(secret.c_str(), 0000), 0);
  std::string read_only = WriteDocument(dir, "read-only.xdw", OnePage("r"));
  ASSERT_EQ(::chmod(read_only.c_str(), 0444), 0);
  std::string locked = dir.File("locked");
  ASSERT_EQ(::mkdir(locked.c_str(), 0777), 0);
  std::string inside = locked + "/doc.xdw";
  ASSERT_TRUE(
      WriteWholeFile(inside, SketchText(OnePage("in", {LimeNote()}))));
  // The probe may run as another user, so the file itself is opened to all. The folder is closed
  // to new entries only after the file is in it, since a user who is not root could not create it
  // there later.
  ASSERT_EQ(::chmod(inside.c_str(), 0666), 0);
  ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);
  std::optional<std::string> before = ReadWholeFile(inside);

  // By order of opening, 3 is the read-only file and 4 the one in the locked folder. Opening 4 for
  // editing works because the file's own permissions allow it; saving it fails because a new file
  // would have to be made beside it. The last extraction goes to a writable folder, which shows
  // that the refusal before it came from the locked one.
  ProbeRun run = RunProbe(
      {"--unprivileged", "open " + secret + " 0", "open " + read_only + " 1",
       "open " + read_only + " 0", "open " + inside + " 1", "remove 4 1 1",
       "save 4", "extract 4 1 " + locked + "/new.xdw",
       "extract 3 1 " + dir.path() + "/new.xdw"});
  if (run.status == kCannotDropPrivileges) {
    GTEST_SKIP() << "cannot run as an unprivileged user here";
  }
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.lines, (std::vector<std::string>{
                           "0x80070005",  // unreadable
                           "0x80070005",  // read-only, for editing
                           "0x00000000",  // read-only, for reading
                           "0x00000000",  // writable file, read-only folder
                           "0x00000000",  // the change in memory
                           "0x80070005",  // no new file beside the old one
                           "0x80070005",  // nor a new extracted one
                           "0x00000000",  // the folder above is writable
                       }));
  EXPECT_EQ(ReadWholeFile(inside), before);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(locked)) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{"doc.xdw"})
      << "neither a temporary nor an extracted file was left";
  EXPECT_TRUE(ReadWholeFile(dir.path() + "/new.xdw").has_value());
}

}  // namespace
}  // namespace limesifter::standin::testing
