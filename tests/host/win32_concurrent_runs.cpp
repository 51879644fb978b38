// Eight runs of limesifter.exe at once, as two windows of the document
// system or a batch beside the desktop make them: each over its own copy of
// a document with many later marked pages, all with one TMP. No page may be
// lost and nothing said but "Done.". Run by win32_concurrent_runs_test.sh,
// which plants the dangling links that one case needs (a Windows program
// under Wine can make none) and names their folder in
// LIMESIFTER_DANGLING_LINKS.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/command_identity.h"
#include "core/ports/document_library.h"
#include "standin/standin_sketch.h"
#include "platform/win32/win32_registry.h"
#include "profile/my_data.h"
#include "tests/support/win32_process.h"
#include "tests/support/win32_scratch_folder.h"
#include "tests/support/win32_whole_file.h"

namespace limesifter::testing {
namespace {

constexpr int kHosts = 8;
constexpr int kPages = 24;
constexpr DWORD kRoundLimitMilliseconds = 60000;  // against a hang only

// Pages 1, 2, 4, 5, 7, ...: sixteen marked pages, fifteen of them later ones
// that travel through the temporary document.
bool Marked(int page) { return page % 3 != 0; }

std::string DocumentText() {
  standin::Sketch pages;
  for (int page = 1; page <= kPages; ++page) {
    pages.push_back({"page " + std::to_string(page),
                     Marked(page) ? std::vector<standin::SketchAnnotation>{
                                        standin::LimeNote()}
                                  : std::vector<standin::SketchAnnotation>{}});
  }
  return standin::SketchText(pages);
}

std::vector<std::string> MarkedContents() {
  std::vector<std::string> contents;
  for (int page = 1; page <= kPages; ++page) {
    if (Marked(page)) contents.push_back("page " + std::to_string(page));
  }
  return contents;
}

// The pages' contents of the document at `path`; nullopt when it is none.
std::optional<std::vector<std::string>> Contents(const std::string& path) {
  std::optional<std::string> bytes = ReadWholeFile(path);
  if (!bytes) return std::nullopt;
  std::optional<standin::Sketch> pages = standin::ReadSketch(*bytes);
  if (!pages) return std::nullopt;
  std::vector<std::string> contents;
  for (const standin::SketchPage& page : *pages) {
    contents.push_back(page.ContentText());
  }
  return contents;
}

std::string WithoutCarriageReturns(std::string text) {
  std::string out;
  for (char c : text) {
    if (c != '\r') out += c;
  }
  return out;
}

// A Unix path as Windows programs under Wine name it, drive and all: the
// current drive here maps the Unix root, the hosts' (their documents')
// need not.
std::string WindowsPath(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  char full[MAX_PATH];
  const DWORD length = ::GetFullPathNameA(path.c_str(), sizeof full, full,
                                          nullptr);
  if (length == 0 || length >= sizeof full) return path;
  return std::string(full, length);
}

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

class ConcurrentRunsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(docs.path().empty());
    host_ = WindowsPath(Variable("LIMESIFTER_TEST_BINARY_DIR")) +
            "\\limesifter.exe";
    ASSERT_NE(::GetFileAttributesA(host_.c_str()), INVALID_FILE_ATTRIBUTES)
        << host_;
    // A profile, so that nothing but "Done." is said.
    win32::Win32Registry registry;
    MyData data(registry);
    data.style = 0;
    ASSERT_TRUE(data.WriteStyle(CommandTitle));
    for (int host = 1; host <= kHosts; ++host) {
      ASSERT_TRUE(WriteWholeFile(Source(host), DocumentText()));
    }
  }

  void TearDown() override {
    win32::Win32Registry registry;
    MyData(registry).DeleteProfile(CommandTitle);
  }

  std::string Source(int host) const {
    return docs / ("d" + std::to_string(host) + ".xdw");
  }
  std::string Output(int host) const {
    return docs / ("d" + std::to_string(host) + "-抽出.xdw");
  }

  // Starts every host at once with TMP naming `tmp`, waits for all of them
  // and checks each one's output and messages. Answers how many of their
  // extractions found their path taken.
  int RunRound(const std::string& tmp, int round) {
    SCOPED_TRACE("round " + std::to_string(round));
    for (int host = 1; host <= kHosts; ++host) {
      ::DeleteFileA(Output(host).c_str());
    }
    std::vector<std::unique_ptr<Win32ChildProcess>> hosts;
    for (int host = 1; host <= kHosts; ++host) {
      ::DeleteFileA(Trace(host).c_str());
      Win32Launch launch;
      launch.command_line =
          "\"" + host_ + "\" run -- d" + std::to_string(host) + ".xdw";
      launch.env = {{"TMP", tmp},
                    {"LIMESIFTER_HOST_NONINTERACTIVE", std::string("1")},
                    {"LIMESIFTER_STANDIN_FAULTS", std::nullopt},
                    {"LIMESIFTER_STANDIN_TRACE", Trace(host)}};
      launch.folder = docs.path();
      launch.out_path = Err(host) + ".out";
      launch.err_path = Err(host);
      hosts.push_back(std::make_unique<Win32ChildProcess>(launch));
      EXPECT_TRUE(hosts.back()->Started()) << launch.command_line;
    }
    // The limit counts from each host's start: all of them started at once.
    for (const auto& host : hosts) {
      if (!host->Started()) continue;
      const std::optional<DWORD> status = host->Wait(kRoundLimitMilliseconds);
      EXPECT_TRUE(status.has_value()) << "the hosts hang";
      EXPECT_EQ(status.value_or(0), 0u);
    }
    int clashes = 0;
    for (int host = 1; host <= kHosts; ++host) {
      SCOPED_TRACE("host " + std::to_string(host));
      EXPECT_EQ(WithoutCarriageReturns(ReadWholeFile(Err(host)).value_or("?")),
                "LimeSifter: Done.\n");
      EXPECT_EQ(Contents(Output(host)), MarkedContents());
      const std::string trace = ReadWholeFile(Trace(host)).value_or("");
      if (HasFailure()) {
        ADD_FAILURE() << "the library's calls:\n" << trace;
        return clashes;
      }
      const std::string taken = "-> 0x80070050";
      for (std::size_t at = trace.find(taken); at != std::string::npos;
           at = trace.find(taken, at + 1)) {
        ++clashes;
      }
    }
    return clashes;
  }

  std::string Trace(int host) const {
    return docs / ("host" + std::to_string(host) + ".trace");
  }

  std::string Err(int host) const {
    return docs / ("host" + std::to_string(host) + ".err");
  }

  ScratchFolder docs;
  std::string host_;
};

// The names the hosts take meet nothing but one another.
TEST_F(ConcurrentRunsTest, EightHostsInOneTmpLoseNoPage) {
  ScratchFolder tmp;
  ASSERT_FALSE(tmp.path().empty());
  for (int round = 1; round <= 10; ++round) {
    RunRound(tmp.path(), round);
    EXPECT_TRUE(tmp.Names().empty()) << "left in TMP";
    if (HasFailure()) break;
  }
}

// Seven of every eight names are dangling links, which Wine hides from
// every query but the making of a file: each host's extraction meets them
// and moves on.
TEST_F(ConcurrentRunsTest, EightHostsAmongDanglingLinksLoseNoPage) {
  const std::string links = Variable("LIMESIFTER_DANGLING_LINKS");
  ASSERT_FALSE(links.empty())
      << "LIMESIFTER_DANGLING_LINKS names no folder: run through "
         "win32_concurrent_runs_test.sh";
  int clashes = 0;
  for (int round = 1; round <= 2; ++round) {
    clashes += RunRound(WindowsPath(links), round);
    if (HasFailure()) return;
  }
  // Each run begins at a link seven times in eight: these runs met them.
  EXPECT_GT(clashes, 0);
}

}  // namespace
}  // namespace limesifter::testing
