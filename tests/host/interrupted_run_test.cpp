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
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "standin/standin_sketch.h"
#include "tests/support/posix_process.h"
#include "tests/support/posix_scratch.h"

namespace limesifter::testing {
namespace {

namespace fs = std::filesystem;

constexpr auto kLimit = std::chrono::seconds(30);
const std::vector<std::string> kSources = {"a.xdw", "b.xdw", "c.xdw"};

std::string BinaryDir() {
  const char* dir = std::getenv("LIMESIFTER_TEST_BINARY_DIR");
  return dir != nullptr ? dir : ".";
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The host as a process of the test's own, so that the test can see it stop
// and send it signals. Its output goes to two files, or to a pipe whose
// reading end is closed before it starts.
class HostProcess {
 public:
  struct Output {
    std::string out_path;  // "" for both: the pipe nobody reads
    std::string err_path;
  };

  HostProcess(const std::vector<std::string>& argv,
              const std::vector<std::string>& env, const std::string& folder,
              const Output& output) {
    std::vector<std::string> args = argv;
    std::vector<std::string> vars = env;
    std::vector<char*> arg_pointers = Pointers(args);
    std::vector<char*> env_pointers = Pointers(vars);
    int unread[2] = {-1, -1};
    if (output.out_path.empty()) {
      if (::pipe(unread) != 0) return;
      ::close(unread[0]);
    }
    started_ = std::chrono::steady_clock::now();
    pid_ = ::fork();
    if (pid_ == 0) {
      // Only async-signal-safe calls between fork and exec.
      int in = ::open("/dev/null", O_RDONLY);
      int out = unread[1];
      int err = unread[1];
      if (out < 0) {
        out = ::open(output.out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        err = ::open(output.err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      }
      if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 ||
          ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0 ||
          ::chdir(folder.c_str()) != 0) {
        ::_exit(126);
      }
      ::execve(arg_pointers[0], arg_pointers.data(), env_pointers.data());
      ::_exit(127);
    }
    if (unread[1] >= 0) ::close(unread[1]);
  }
  ~HostProcess() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
  }
  HostProcess(const HostProcess&) = delete;
  HostProcess& operator=(const HostProcess&) = delete;

  bool started() const { return pid_ > 0; }

  // Waits until it has stopped (true) or ended or run out of time (false).
  bool WaitUntilStopped() {
    for (;;) {
      int status = 0;
      pid_t seen = ::waitpid(pid_, &status, WNOHANG | WUNTRACED);
      if (seen == pid_ && WIFSTOPPED(status)) return true;
      if (seen == pid_) {
        ended_ = status;
        return false;
      }
      if (OutOfTime()) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  // Sends `signal`, then lets a stopped host go on to receive it.
  void Interrupt(int signal) {
    ::kill(pid_, signal);
    ::kill(pid_, SIGCONT);
  }

  // "exit N", "signal N" or "timed out", once it has ended.
  std::string Wait() {
    int status = 0;
    if (ended_) {
      status = *ended_;
    } else {
      for (;;) {
        pid_t seen = ::waitpid(pid_, &status, WNOHANG);
        if (seen == pid_) break;
        if (OutOfTime()) {
          ::kill(pid_, SIGKILL);
          ::waitpid(pid_, &status, 0);
          pid_ = -1;
          return "timed out";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
    pid_ = -1;
    if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
    return "status " + std::to_string(status);
  }

 private:
  static std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& s : strings) pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
  }
  bool OutOfTime() const {
    return std::chrono::steady_clock::now() - started_ > kLimit;
  }

  pid_t pid_ = -1;
  std::optional<int> ended_;
  std::chrono::steady_clock::time_point started_;
};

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
    HostProcess sample({BinaryDir() + "/limesifter", "sample", "."}, Env(""),
                       Docs().string(), Files("sample"));
    ASSERT_EQ(sample.Wait(), "exit 0");
    source_ = *ReadWholeFile((Docs() / "marked.xdw").string());
    for (const char* name :
         {"marked.xdw", "unmarked.xdw", "報告書.xdw", "not-a-document.xdw"}) {
      fs::remove(Docs() / name);
    }
    for (const std::string& name : kSources) {
      fs::path path = Docs() / name;
      std::ofstream(path, std::ios::binary) << source_;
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
  HostProcess::Output Files(const std::string& name) const {
    return {(root_ / (name + ".out")).string(), (root_ / (name + ".err")).string()};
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
  HostProcess host(RunArgs(), Env(c.plan), Docs().string(), Files("run"));
  ASSERT_TRUE(host.started());
  if (c.sent != 0) {
    ASSERT_TRUE(host.WaitUntilStopped()) << "the host did not stop at " << c.plan;
    host.Interrupt(c.sent);
  }
  EXPECT_EQ(host.Wait(), c.ending);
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
  HostProcess host(RunArgs(), Env(""), Docs().string(), {"", ""});
  ASSERT_TRUE(host.started());
  EXPECT_EQ(host.Wait(), "exit 0");
  ExpectLeftAsAfterAFailure({3, 3, 3});
}

}  // namespace
}  // namespace limesifter::testing
