// Runs through the native host that are cut short from outside: SIGINT and
// SIGTERM at chosen moments of a run over three documents, and a reader of
// the host's messages that went away. The moment is found with the stand-in
// library's fault list, which raises a signal in the named call, or stops the
// host there (SIGSTOP) for the test to send it one. However the run ends,
// nothing temporary is left in TMP or beside the sources, the sources are as
// they were, everything opened was closed, and each output that exists is a
// whole document holding the first of its source's marked pages.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "standin/standin_sketch.h"
#include "tests/support/build_folder.h"
#include "tests/support/posix_process.h"
#include "tests/support/posix_scratch.h"
#include "tests/support/posix_whole_file.h"

namespace limesifter::testing {
namespace {

namespace fs = std::filesystem;

constexpr auto kLimit = std::chrono::seconds(30);
const std::vector<std::string> kSources = {"a.xdw", "b.xdw", "c.xdw"};

// The contents of a document's pages; nullopt when it is no document.
std::optional<std::vector<std::string>> Contents(const fs::path& path) {
  std::optional<std::string> text = ReadWholeFile(path.string());
  if (!text) return std::nullopt;
  std::optional<standin::Sketch> pages = standin::ReadSketch(*text);
  if (!pages) return std::nullopt;
  std::vector<std::string> contents;
  for (const standin::SketchPage& page : *pages) {
    contents.push_back(page.ContentText());
  }
  return contents;
}

class HostInterruptionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = scratch_.path();
    for (const char* dir : {"docs", "tmp"}) fs::create_directory(root_ / dir);
    ProcessResult sample = RunProcess(
        Launch({BinaryDir() + "/limesifter", "sample", "."}, "", "sample"),
        kLimit);
    ASSERT_EQ(sample.Describe(), "exit 0") << sample.err;
    source_ = *ReadWholeFile((Docs() / "marked.xdw").string());
    for (const char* name :
         {"marked.xdw", "unmarked.xdw", "報告書.xdw", "not-a-document.xdw"}) {
      fs::remove(Docs() / name);
    }
    for (const std::string& name : kSources) {
      ASSERT_TRUE(WriteWholeFile((Docs() / name).string(), source_)) << name;
    }
    // What each output holds when nothing stops the run: the marked pages.
    std::optional<standin::Sketch> pages = standin::ReadSketch(source_);
    ASSERT_TRUE(pages);
    for (const standin::SketchPage& page : *pages) {
      for (const standin::SketchAnnotation& annotation : page.annotations) {
        if (standin::IsLimeMarker(annotation)) {
          marked_.push_back(page.ContentText());
          break;
        }
      }
    }
    ASSERT_EQ(marked_.size(), 3u);
  }
  fs::path Docs() const { return root_ / "docs"; }
  std::vector<std::string> Env(const std::string& plan) const {
    return EnvironmentWith(
        {"LIMESIFTER_REGISTRY=" + (root_ / "registry.sqlite3").string(),
         "TMP=" + (root_ / "tmp").string(),
         "LIMESIFTER_STANDIN_TRACE=" + (root_ / "trace.log").string(),
         "LIMESIFTER_STANDIN_FAULTS=" + plan},
        {"TMPDIR", "LIMESIFTER_PLUGIN"});
  }
  // The host in the documents' folder with the fault plan `plan`, its
  // output in root/name.out and name.err; "" for a pipe nobody reads.
  ProcessLaunch Launch(const std::vector<std::string>& argv,
                       const std::string& plan, const std::string& name) const {
    ProcessLaunch launch;
    launch.argv = argv;
    launch.env = Env(plan);
    launch.folder = Docs().string();
    launch.unread_pipe = name.empty();
    if (!name.empty()) {
      launch.out_path = (root_ / (name + ".out")).string();
      launch.err_path = (root_ / (name + ".err")).string();
    }
    return launch;
  }
  std::vector<std::string> RunArgs() const {
    std::vector<std::string> argv = {BinaryDir() + "/limesifter", "run", "--"};
    argv.insert(argv.end(), kSources.begin(), kSources.end());
    return argv;
  }

  // Nothing temporary anywhere, the sources as they were, everything closed,
  // and each source's output as many of its marked pages as `pages` says
  // (-1: no output).
  void ExpectLeftAsAfterAFailure(const std::vector<int>& pages) {
    EXPECT_TRUE(fs::is_empty(root_ / "tmp")) << "left in TMP";
    const std::vector<std::string> may_stay = {"a.xdw",       "b.xdw",
                                               "c.xdw",       "a-抽出.xdw",
                                               "b-抽出.xdw", "c-抽出.xdw"};
    for (const auto& entry : fs::directory_iterator(Docs())) {
      const std::string name = entry.path().filename().string();
      EXPECT_NE(std::find(may_stay.begin(), may_stay.end(), name), may_stay.end())
          << "left beside the sources: " << name;
    }
    for (std::size_t i = 0; i < kSources.size(); ++i) {
      const std::string& source = kSources[i];
      SCOPED_TRACE(source);
      EXPECT_EQ(ReadWholeFile((Docs() / source).string()), source_);
      const fs::path output = Docs() / (source.substr(0, 1) + "-抽出.xdw");
      if (pages[i] < 0) {
        EXPECT_FALSE(fs::exists(fs::symlink_status(output)));
        continue;
      }
      std::vector<std::string> prefix(marked_.begin(), marked_.begin() + pages[i]);
      EXPECT_EQ(Contents(output), prefix);
    }
    std::optional<std::string> trace = ReadWholeFile((root_ / "trace.log").string());
    ASSERT_TRUE(trace);
    EXPECT_EQ(trace->find("open-at-exit"), std::string::npos) << *trace;
  }

  ScratchFolder scratch_{"limesifter-interrupted", "/tmp"};
  fs::path root_;
  std::string source_;                 // each of a.xdw, b.xdw, c.xdw
  std::vector<std::string> marked_;  // its marked pages' contents
};

struct Interruption {
  const char* name;
  // LIMESIFTER_STANDIN_FAULTS: the call that raises a signal, or stops the
  // host for the test to send `sent`.
  const char* plan;
  int sent;  // 0: the plan raises the signal itself
  const char* ending;
  std::vector<int> pages;  // of a, b and c: what became of each
};

void PrintTo(const Interruption& c, std::ostream* out) { *out << c.name; }

// Per document: an extraction to its output, then one to the temporary
// document and an insertion for each later marked page, then the save.
const Interruption kInterruptions[] = {
    {"SigintBeforeTheFirstExtraction", "DwGetPageInfo:1:SIGINT", 0, "exit 130",
     {-1, -1, -1}},
    {"SigtermFromOutsideBeforeTheFirstExtraction", "DwGetPageInfo:2:SIGSTOP",
     SIGTERM, "exit 143", {-1, -1, -1}},
    // The output's file is written in full, then given up.
    {"SigtermFromOutsideDuringTheFirstExtraction", "DwExtractPage:1:SIGSTOP",
     SIGTERM, "exit 143", {-1, -1, -1}},
    {"SigintFromOutsideAmongTheLaterPages", "DwInsertDocument:2:SIGSTOP",
     SIGINT, "exit 130", {1, -1, -1}},
    {"SigtermAmongTheLaterPagesOfTheSecond", "DwExtractPage:5:SIGTERM", 0,
     "exit 143", {3, 1, -1}},
    // The save's new file is written in full, then given up: the output is
    // what the extraction made.
    {"SigtermFromOutsideDuringTheSave", "DwSaveDocument:1:SIGSTOP", SIGTERM,
     "exit 143", {1, -1, -1}},
    {"SigintDuringTheLastSave", "DwSaveDocument:3:SIGINT", 0, "exit 130",
     {3, 3, 1}},
    {"SigtermFromOutsideAsTheRunEnds", "DwCloseDocument:6:SIGSTOP", SIGTERM,
     "exit 143", {3, 3, 3}},
};

class HostInterruptedRunTest
    : public HostInterruptionTest,
      public ::testing::WithParamInterface<Interruption> {};

TEST_P(HostInterruptedRunTest, EndsWithItsStatusAndLeavesNothingTemporary) {
  const Interruption& c = GetParam();
  ChildProcess host(Launch(RunArgs(), c.plan, "run"));
  if (c.sent != 0) {
    ASSERT_TRUE(host.WaitUntilStopped(kLimit))
        << "the host did not stop at " << c.plan;
    // Sent while it is stopped; it receives it once it goes on.
    host.Signal(c.sent);
    host.Signal(SIGCONT);
  }
  const ProcessResult run = host.Wait(kLimit);
  ASSERT_TRUE(run.started);
  EXPECT_EQ(run.Describe(), c.ending);
  const std::vector<std::string> err =
      Lines(ReadWholeFile((root_ / "run.err").string()).value_or(""));
  ASSERT_FALSE(err.empty());
  EXPECT_EQ(err.back(), "limesifter: interrupted");
  ExpectLeftAsAfterAFailure(c.pages);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostInterruptedRunTest, ::testing::ValuesIn(kInterruptions),
    [](const ::testing::TestParamInfo<Interruption>& info) {
      return info.param.name;
    });

// Whoever read the messages went away before the first of them
// (`limesifter run ... 2>&1 | head -1`): every write fails, and the run goes
// on to its end all the same.
TEST_F(HostInterruptionTest, AReaderThatWentAwayDoesNotEndTheRun) {
  const ProcessResult run = RunProcess(Launch(RunArgs(), "", ""), kLimit);
  EXPECT_EQ(run.Describe(), "exit 0");
  ExpectLeftAsAfterAFailure({3, 3, 3});
}

}  // namespace
}  // namespace limesifter::testing
