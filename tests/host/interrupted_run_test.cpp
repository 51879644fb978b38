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
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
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

// Every signal whose default action ends the process, sent at a moment
// with something temporary on disk, ends the run as SIGTERM does.
struct EndingSignal {
  const char* name;
  int number;
};

void PrintTo(const EndingSignal& c, std::ostream* out) { *out << c.name; }

// Dynamically initialised: the real-time range is the C library's.
const std::vector<EndingSignal> kEndingSignals = {
    {"Sighup", SIGHUP},       {"Sigint", SIGINT},     {"Sigquit", SIGQUIT},
    {"Sigusr1", SIGUSR1},     {"Sigusr2", SIGUSR2},   {"Sigalrm", SIGALRM},
    {"Sigterm", SIGTERM},     {"Sigstkflt", SIGSTKFLT}, {"Sigxcpu", SIGXCPU},
    {"Sigxfsz", SIGXFSZ},     {"Sigvtalrm", SIGVTALRM}, {"Sigprof", SIGPROF},
    {"Sigio", SIGIO},         {"Sigpwr", SIGPWR},     {"Sigrtmin", SIGRTMIN},
    {"Sigrtmax", SIGRTMAX}};

struct Moment {
  const char* name;
  const char* plan;        // stops the host there
  std::vector<int> pages;  // of a, b and c: what became of each
};

void PrintTo(const Moment& c, std::ostream* out) { *out << c.name; }

const Moment kMoments[] = {
    // A page waits in the private temporary folder.
    {"WithAPageInTheTemporaryFolder", "DwInsertDocument:1:SIGSTOP",
     {1, -1, -1}},
    // The new file of the save, hidden beside the output, has all its bytes.
    {"DuringTheSave", "DwSaveDocument:1:SIGSTOP", {1, -1, -1}},
};

class HostEndingSignalTest
    : public HostInterruptionTest,
      public ::testing::WithParamInterface<std::tuple<EndingSignal, Moment>> {};

TEST_P(HostEndingSignalTest, EndsTheRunAsSigtermDoes) {
  const auto& [signal, moment] = GetParam();
  ChildProcess host(Launch(RunArgs(), moment.plan, "run"));
  ASSERT_TRUE(host.WaitUntilStopped(kLimit)) << "no stop at " << moment.plan;
  host.Signal(signal.number);
  host.Signal(SIGCONT);
  const ProcessResult run = host.Wait(kLimit);
  EXPECT_EQ(run.Describe(), "exit " + std::to_string(128 + signal.number));
  const std::vector<std::string> err =
      Lines(ReadWholeFile((root_ / "run.err").string()).value_or(""));
  ASSERT_FALSE(err.empty());
  EXPECT_EQ(err.back(), "limesifter: interrupted");
  ExpectLeftAsAfterAFailure(moment.pages);
}

INSTANTIATE_TEST_SUITE_P(
    Signals, HostEndingSignalTest,
    ::testing::Combine(::testing::ValuesIn(kEndingSignals),
                       ::testing::ValuesIn(kMoments)),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) + "_" +
             std::get<1>(info.param).name;
    });

// A signal that the host was started ignoring (nohup) stays ignored.
TEST_F(HostInterruptionTest, ASignalIgnoredFromTheStartStaysIgnored) {
  ProcessLaunch launch = Launch(RunArgs(), "DwSaveDocument:1:SIGSTOP", "run");
  launch.ignored_signals = {SIGHUP};
  ChildProcess host(launch);
  ASSERT_TRUE(host.WaitUntilStopped(kLimit));
  host.Signal(SIGHUP);
  host.Signal(SIGCONT);
  EXPECT_EQ(host.Wait(kLimit).Describe(), "exit 0");
  ExpectLeftAsAfterAFailure({3, 3, 3});
}

// A second signal ends the host at once, by that signal, wherever it comes:
// while the plug-in still works or while it cleans up after the first. The
// host first removes what the run has on disk for a while: the private
// temporary folder with whatever is in it, a file being written.
struct SecondSignal {
  const char* name;
  // Stops the host once, or twice: first where the first signal is sent,
  // then where the second is.
  const char* plan;
  int first;
  int second;
  bool at_once;  // both sent at the first stop: the second follows the first
  std::vector<int> pages;
};

void PrintTo(const SecondSignal& c, std::ostream* out) { *out << c.name; }

// The first close of a run is the output's, as the plug-in gives up the
// document after the first signal: the cleanup has begun.
const SecondSignal kSecondSignals[] = {
    {"TheSameAgainDuringTheCleanup",
     "DwInsertDocument:2:SIGSTOP,DwCloseDocument:1:SIGSTOP", SIGTERM, SIGTERM,
     false, {1, -1, -1}},
    {"AnotherDuringTheCleanup",
     "DwInsertDocument:2:SIGSTOP,DwCloseDocument:1:SIGSTOP", SIGINT, SIGHUP,
     false, {1, -1, -1}},
    // Two pending at once are taken one after the other, the lower first.
    {"TwoAtOnceWhileTheOutputIsWritten", "DwExtractPage:1:SIGSTOP", SIGINT,
     SIGTERM, true, {-1, -1, -1}},
    {"TwoAtOnceWhileAPageIsWritten", "DwExtractPage:2:SIGSTOP", SIGINT,
     SIGTERM, true, {1, -1, -1}},
    {"TwoAtOnceDuringTheSave", "DwSaveDocument:1:SIGSTOP", SIGINT, SIGUSR1,
     true, {1, -1, -1}},
};

class HostSecondSignalTest
    : public HostInterruptionTest,
      public ::testing::WithParamInterface<SecondSignal> {};

TEST_P(HostSecondSignalTest, EndsAtOnceAndLeavesNothingTemporary) {
  const SecondSignal& c = GetParam();
  ChildProcess host(Launch(RunArgs(), c.plan, "run"));
  ASSERT_TRUE(host.WaitUntilStopped(kLimit)) << "no first stop: " << c.plan;
  host.Signal(c.first);
  if (!c.at_once) {
    host.Signal(SIGCONT);
    ASSERT_TRUE(host.WaitUntilStopped(kLimit)) << "no second stop: " << c.plan;
  }
  host.Signal(c.second);
  host.Signal(SIGCONT);
  const ProcessResult run = host.Wait(kLimit);
  EXPECT_EQ(run.Describe(), "signal " + std::to_string(c.second));
  ExpectLeftAsAfterAFailure(c.pages);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostSecondSignalTest, ::testing::ValuesIn(kSecondSignals),
    [](const ::testing::TestParamInfo<SecondSignal>& info) {
      return info.param.name;
    });

// The program of that name on PATH; "" when there is none.
std::string OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path != nullptr ? path : "");
  for (std::string folder; std::getline(folders, folder, ':');) {
    const std::string candidate = folder + "/" + program;
    if (!folder.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

// `timeout` signals the host, then the process group it made for it, the
// host included: the host may take the signal twice, the second time while
// it gives up the document under way after the first. A long run over nine
// large documents, cut short at several moments of it, leaves nothing
// temporary and only whole outputs, each a prefix of its marked pages.
TEST_F(HostInterruptionTest, TimeoutLeavesNothingTemporary) {
  const std::string timeout = OnPath("timeout");
  ASSERT_FALSE(timeout.empty()) << "no timeout on PATH";
  const fs::path big = root_ / "big";
  fs::create_directory(big);
  const ProcessResult made = RunProcess(
      Launch({BinaryDir() + "/standin_generate", "--pages", "10000", "--marked",
              "1/10", "--max-other", "2", "--seed", "7", "--out",
              (big / "d1.xdw").string()},
             "", "generate"),
      kLimit);
  ASSERT_EQ(made.Describe(), "exit 0") << made.err;
  const std::optional<std::string> source = ReadWholeFile((big / "d1.xdw").string());
  ASSERT_TRUE(source);
  std::vector<std::string> sources = {"d1.xdw"};
  for (int i = 2; i <= 9; ++i) {
    sources.push_back("d" + std::to_string(i) + ".xdw");
    fs::copy_file(big / "d1.xdw", big / sources.back());
  }
  std::vector<std::string> marked;
  std::optional<standin::Sketch> pages = standin::ReadSketch(*source);
  ASSERT_TRUE(pages);
  for (const standin::SketchPage& page : *pages) {
    for (const standin::SketchAnnotation& annotation : page.annotations) {
      if (standin::IsLimeMarker(annotation)) {
        marked.push_back(page.ContentText());
        break;
      }
    }
  }
  ASSERT_EQ(marked.size(), 1000u);

  // Without the trace: a line a call would be most of the work.
  auto launch = [&](std::vector<std::string> argv) {
    ProcessLaunch l;
    l.argv = std::move(argv);
    l.argv.push_back("--");
    l.argv.insert(l.argv.end(), sources.begin(), sources.end());
    l.env = EnvironmentWith(
        {"LIMESIFTER_REGISTRY=" + (root_ / "registry.sqlite3").string(),
         "TMP=" + (root_ / "tmp").string()},
        {"TMPDIR", "LIMESIFTER_PLUGIN", "LIMESIFTER_STANDIN_TRACE",
         "LIMESIFTER_STANDIN_FAULTS"});
    l.folder = big.string();
    l.out_path = (root_ / "timeout.out").string();
    l.err_path = (root_ / "timeout.err").string();
    return l;
  };
  auto remove_outputs = [&] {
    for (const std::string& name : sources) {
      fs::remove(big / (name.substr(0, 2) + "-抽出.xdw"));
    }
  };
  // The moments are shares of the fastest whole run of three.
  const std::vector<std::string> run = {BinaryDir() + "/limesifter", "run"};
  auto fastest = std::chrono::steady_clock::duration::max();
  for (int i = 0; i < 3; ++i) {
    const auto start = std::chrono::steady_clock::now();
    const ProcessResult whole = RunProcess(launch(run), kLimit);
    fastest = std::min(fastest, std::chrono::steady_clock::now() - start);
    ASSERT_EQ(whole.Describe(), "exit 0") << whole.err;
    remove_outputs();
  }

  for (const char* signal : {"TERM", "INT", "HUP"}) {
    for (double share : {0.05, 0.15, 0.3}) {
      const double seconds =
          std::chrono::duration<double>(fastest).count() * share;
      char duration[32];
      std::snprintf(duration, sizeof duration, "%.3f", seconds);
      SCOPED_TRACE(std::string("timeout -s ") + signal + " " + duration);
      std::vector<std::string> argv = {timeout, "-s", signal, duration};
      argv.insert(argv.end(), run.begin(), run.end());
      EXPECT_EQ(RunProcess(launch(argv), kLimit).Describe(), "exit 124");
      EXPECT_TRUE(fs::is_empty(root_ / "tmp")) << "left in TMP";
      for (const auto& entry : fs::directory_iterator(big)) {
        const std::string name = entry.path().filename().string();
        const bool source_or_output =
            name.size() > 2 && name[0] == 'd' &&
            (name.substr(2) == ".xdw" || name.substr(2) == "-抽出.xdw");
        EXPECT_TRUE(source_or_output) << "left beside the sources: " << name;
      }
      for (const std::string& name : sources) {
        EXPECT_EQ(ReadWholeFile((big / name).string()), source) << name;
        const fs::path output = big / (name.substr(0, 2) + "-抽出.xdw");
        if (!fs::exists(output)) continue;
        std::optional<std::vector<std::string>> contents = Contents(output);
        ASSERT_TRUE(contents) << output << " is no whole document";
        ASSERT_LE(contents->size(), marked.size());
        EXPECT_TRUE(std::equal(contents->begin(), contents->end(), marked.begin()))
            << output << " is not a prefix of the marked pages";
      }
      remove_outputs();
      fs::remove_all(root_ / "tmp");
      fs::create_directory(root_ / "tmp");
    }
  }
}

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
