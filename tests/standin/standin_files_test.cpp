// The system's files as the stand-in library reads them: only regular files.
// A pipe named like a document would block the reader for good and a device
// would give bytes without end, so the calls run in a probe process that is
// killed when its time runs out.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/standin/standin_test_support.h"

namespace limesifter::standin::testing {
namespace {

constexpr int kSeconds = 30;

TEST(StandinFilesTest, OnlyRegularFilesAreReadAndNothingBlocks) {
  ScratchFolder dir;
  const std::string sample =
      WriteDocument(dir, "sample.xdw", Sketch{{"one", {LimeNote()}}});
  const std::string pipe = dir.File("pipe.xdw");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0666), 0);
  const std::string zero = dir.File("zero.xdw");
  ASSERT_EQ(::symlink("/dev/zero", zero.c_str()), 0);
  const std::string null_device = "/dev/null";

  // The last open is the sample, for editing: document 5 below.
  std::vector<std::string> script;
  for (const std::string& path : {pipe, zero, null_device}) {
    script.push_back("open " + path + " 0");
  }
  script.push_back("open " + pipe + " 1");
  script.push_back("open " + sample + " 1");
  for (const std::string& path : {pipe, zero, null_device}) {
    script.push_back("insert 5 1 " + path);
  }
  script.push_back("pages 5");
  ProbeRun run = RunProbe(script, {}, kSeconds);
  ASSERT_FALSE(run.timed_out) << "a call blocked or read without end";
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.lines, (std::vector<std::string>{
                           "0x80070005",  // the pipe
                           "0x80070005",  // the link to a device
                           "0x80070005",  // a device by name
                           "0x80070005",  // the pipe, for editing
                           "0x00000000",  // the sample
                           "0x80070005", "0x80070005", "0x80070005",
                           "0x00000000 pages=1",  // none of them went in
                       }));
}

// The trace goes only to a regular file: one that would block (a pipe with
// no reader) or take lines to somewhere else (a pipe, a device, a folder) is
// refused at once, with one warning, and the calls go on.
TEST(StandinFilesTest, TraceThatIsNoRegularFileIsRefusedAtOnce) {
  ScratchFolder dir;
  const std::string sample = WriteDocument(
      dir, "sample.xdw", Sketch{{"one", {LimeNote()}}});
  const std::string lonely = dir.File("lonely.fifo");
  const std::string read = dir.File("read.fifo");
  ASSERT_EQ(::mkfifo(lonely.c_str(), 0666), 0);
  ASSERT_EQ(::mkfifo(read.c_str(), 0666), 0);
  // Someone reads this one, so that opening it for writing would not wait.
  int reader = ::open(read.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  for (const std::string& trace : {lonely, read, dir.path(), std::string("/dev/null")}) {
    SCOPED_TRACE(trace);
    ProbeRun run = RunProbe({"open " + sample + " 0", "pages 1", "close 1"},
                            {{"LIMESIFTER_STANDIN_TRACE", trace}}, kSeconds);
    ASSERT_FALSE(run.timed_out) << "opening the trace blocked";
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.lines, (std::vector<std::string>{"0x00000000",
                                                   "0x00000000 pages=1",
                                                   "0x00000000"}));
    EXPECT_EQ(run.errors,
              "xdwapi stand-in: cannot write the trace to \"" + trace + "\"\n");
  }
  char byte;
  EXPECT_LE(::read(reader, &byte, 1), 0) << "a line went into the pipe";
  ::close(reader);
}

}  // namespace
}  // namespace limesifter::standin::testing
