// The built module out of memory, in a process that may hold another
// module's C++ runtime: for N = 0, 1, 2, ... the module's own imports of
// malloc, calloc and realloc fail from their N-th call on while it runs the
// command over a 30-page document, until a run fails none. Every run
// returns its answer, leaves nothing in TMP and no document open, keeps the
// source as it was and writes the marked pages' first ones or nothing.
//
// Beside the module, the same sweep with MinGW's shared libgcc loaded first,
// as a plug-in built with that runtime brings it into a host: the module's
// start-up code then hands its frames to that DLL, and the module must
// still find its own when it throws.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/command_identity.h"
#include "platform/win32/win32_registry.h"
#include "plugin/plugin_command_args.h"
#include "profile/my_data.h"
#include "standin/standin_sketch.h"
#include "tests/support/win32_scratch_folder.h"
#include "tests/support/win32_whole_file.h"
#include "tests/win32/module_under_test.h"
#include "tests/win32/process_census.h"
#include "tests/win32/replaced_import.h"

namespace limesifter::testing {
namespace {

using ExecuteFunction = std::int32_t(__stdcall*)(const PluginCommandArgs*);

// The module's allocations counted, and refused from the N-th on.
struct AllocationBudget {
  std::uint64_t calls = 0;
  std::uint64_t fail_from = UINT64_MAX;
  bool refused = false;

  bool Allow() {
    if (calls++ < fail_from) return true;
    refused = true;
    return false;
  }
};
AllocationBudget g_budget;

void* __cdecl FailingMalloc(std::size_t size) {
  return g_budget.Allow() ? std::malloc(size) : nullptr;
}
void* __cdecl FailingCalloc(std::size_t count, std::size_t size) {
  return g_budget.Allow() ? std::calloc(count, size) : nullptr;
}
void* __cdecl FailingRealloc(void* block, std::size_t size) {
  return g_budget.Allow() ? std::realloc(block, size) : nullptr;
}

// The module's boxes, as "caption: text", answered at once.
std::vector<std::string> g_boxes;
int WINAPI RecordBox(HWND, LPCSTR text, LPCSTR caption, UINT) {
  g_boxes.push_back(std::string(caption) + ": " + text);
  return IDOK;
}

// The module's allocation imports and its message boxes replaced while the
// object lives.
class RunDoubles {
 public:
  explicit RunDoubles(HMODULE module)
      : malloc_(module, "msvcrt.dll", "malloc",
                reinterpret_cast<const void*>(&FailingMalloc)),
        calloc_(module, "msvcrt.dll", "calloc",
                reinterpret_cast<const void*>(&FailingCalloc)),
        realloc_(module, "msvcrt.dll", "realloc",
                 reinterpret_cast<const void*>(&FailingRealloc)),
        boxes_(module, "user32.dll", "MessageBoxA",
               reinterpret_cast<const void*>(&RecordBox)) {}

  // The module imports all four by name.
  bool Replaced() const {
    return malloc_.Replaced() && calloc_.Replaced() && realloc_.Replaced() &&
           boxes_.Replaced();
  }

 private:
  ReplacedImport malloc_;
  ReplacedImport calloc_;
  ReplacedImport realloc_;
  ReplacedImport boxes_;
};

constexpr int kPages = 30;
bool Marked(int page) { return page == 2 || page == 9 || page == 10 || page == 30; }

std::string SourceText() {
  standin::Sketch sketch;
  for (int page = 1; page <= kPages; ++page) {
    standin::SketchPage entry{"page " + std::to_string(page), {}};
    if (Marked(page)) entry.annotations.push_back(standin::LimeNote());
    entry.annotations.push_back(standin::Note(255));
    sketch.push_back(std::move(entry));
  }
  return standin::SketchText(sketch);
}

std::vector<std::string> MarkedContents() {
  std::vector<std::string> contents;
  for (int page = 1; page <= kPages; ++page) {
    if (Marked(page)) contents.push_back("page " + std::to_string(page));
  }
  return contents;
}

// Where the sweep runs: alone, or beside another MinGW module's runtime.
struct Neighbour {
  const char* name;
  const char* dll;  // loaded first and kept, in the build's folder; or null
};

// A 30-page document, the module's profile and an empty TMP; the module's
// runs with their allocations failing from a given one on.
class ModuleRunFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // Wine 10's heaps keep empty groups of blocks as sizes come into use:
    // all of them before the first look.
    SwitchOnHeapFrontEnds();
    ASSERT_FALSE(docs.path().empty());
    ASSERT_FALSE(tmp.path().empty());
    SetEnv("TMP", tmp.path());
    SetEnv("LIMESIFTER_STANDIN_TRACE", trace);
    SetEnv("LIMESIFTER_STANDIN_FAULTS", "");
    win32::Win32Registry registry;
    MyData data(registry);
    data.style = 1;  // the markers removed: more of the module's work
    ASSERT_TRUE(data.WriteStyle(CommandTitle));
    ASSERT_TRUE(WriteWholeFile(source, source_text));
  }
  void TearDown() override {
    win32::Win32Registry registry;
    MyData(registry).DeleteProfile(CommandTitle);
  }

  static void SetEnv(const std::string& name, const std::string& value) {
    ASSERT_EQ(_putenv((name + "=" + value).c_str()), 0) << name;
  }

  // One run of the loaded `module` over the document with its allocations
  // failing from the `fail_from`-th on; whether one was refused. Failures
  // are added.
  bool Run(const LoadedModule& module, std::uint64_t fail_from) {
    return RunOver(module, fail_from, source);
  }
  bool RunOver(const LoadedModule& module, std::uint64_t fail_from,
               const std::string& document) {
    auto execute = module.Find<ExecuteFunction>("_PLG_ExecuteCommand@4");
    EXPECT_NE(execute, nullptr);
    if (execute == nullptr) return false;
    const char* paths[] = {document.c_str()};
    PluginCommandArgs args{};
    args.commandName = CommandTitle;
    args.fileCount = 1;
    args.filePaths = paths;
    g_boxes.clear();
    g_budget = AllocationBudget{};
    RunDoubles doubles(module.get());
    EXPECT_TRUE(doubles.Replaced());
    if (!doubles.Replaced()) return false;
    g_budget.fail_from = fail_from;
    EXPECT_EQ(execute(&args), 1) << "failing from allocation " << fail_from;
    g_budget.fail_from = UINT64_MAX;
    return g_budget.refused;
  }

  // One load, run and unload of the module at `path`: Run's answer, and the
  // checks of what the run left.
  bool RunFailingFrom(std::uint64_t fail_from, const std::string& path) {
    bool refused = false;
    {
      LoadedModule module(path);
      EXPECT_NE(module.get(), nullptr) << path;
      if (module.get() == nullptr) return false;
      refused = Run(module, fail_from);
    }
    ExpectLeftAsItShould("failing from allocation " + std::to_string(fail_from),
                         refused, "LimeSifter");
    return refused;
  }

  // After a run of the module whose boxes have `caption`.
  void ExpectLeftAsItShould(const std::string& at, bool refused,
                            const std::string& caption) {
    EXPECT_TRUE(tmp.Names().empty()) << "left in TMP, " << at;
    // The stand-in library, unloaded with the module, names in its trace
    // every document that was still open.
    if (std::optional<std::string> log = ReadWholeFile(trace)) {
      EXPECT_EQ(log->find("open-at-exit"), std::string::npos) << at << *log;
      ::DeleteFileA(trace.c_str());
    }
    EXPECT_EQ(ReadWholeFile(source), source_text) << "source changed, " << at;
    std::vector<std::string> got;
    if (std::optional<std::string> written = ReadWholeFile(output)) {
      std::optional<standin::Sketch> document = standin::ReadSketch(*written);
      EXPECT_TRUE(document.has_value()) << "output is no document, " << at;
      if (document) {
        for (const standin::SketchPage& page : *document) {
          got.push_back(page.ContentText());
        }
      }
      ::DeleteFileA(output.c_str());
    }
    const std::vector<std::string> expected = MarkedContents();
    EXPECT_LE(got.size(), expected.size()) << at;
    EXPECT_TRUE(std::equal(got.begin(), got.end(), expected.begin())) << at;
    if (!refused) {
      EXPECT_EQ(got, expected) << "the undisturbed run";
      EXPECT_EQ(g_boxes, std::vector<std::string>{caption + ": Done."});
    }
  }

  // The sweep over `path`: the number of runs that had an allocation refused.
  std::uint64_t Sweep(const std::string& path) {
    std::uint64_t refused_runs = 0;
    for (std::uint64_t n = 0; !HasFailure(); ++n) {
      if (!RunFailingFrom(n, path)) break;
      ++refused_runs;
    }
    return refused_runs;
  }

  ScratchFolder docs;
  ScratchFolder tmp;
  const std::string trace = docs / "trace.log";
  const std::string source = docs / "thirty.xdw";
  const std::string output = docs / "thirty-抽出.xdw";
  const std::string source_text = SourceText();
};

// The same, in a process where `GetParam()` was loaded first and is kept.
class ModuleAllocationTest : public ModuleRunFixture,
                             public ::testing::WithParamInterface<Neighbour> {
 protected:
  void SetUp() override {
    ModuleRunFixture::SetUp();
    if (GetParam().dll != nullptr) {
      const std::string path = BuildFolder() + "\\" + GetParam().dll;
      neighbour = ::LoadLibraryA(path.c_str());
      ASSERT_NE(neighbour, nullptr) << path;
    }
  }
  void TearDown() override {
    if (neighbour != nullptr) ::FreeLibrary(neighbour);
    ModuleRunFixture::TearDown();
  }

  HMODULE neighbour = nullptr;
};

TEST_P(ModuleAllocationTest, EveryFailedAllocationLetsTheRunReturn) {
  // A first run makes what the process keeps for good (the C runtime's
  // data of this thread, Wine's lazily loaded parts).
  RunFailingFrom(UINT64_MAX, ModulePath());
  ASSERT_FALSE(HasFailure());
  const Census before = Census::Now();
  const std::uint64_t refused_runs = Sweep(ModulePath());
  const Census after = Census::Now();
  std::printf("%s: %llu runs with a refused allocation: %s\n",
              GetParam().name, static_cast<unsigned long long>(refused_runs),
              Compare(before, after).c_str());
  EXPECT_GT(refused_runs, 10u) << "the module allocates while it runs";
  ExpectNothingKept(before, after);
}

// The same file under two names, loaded at once: each copy has its own
// runtime, its own frames and its own caption.
TEST_P(ModuleAllocationTest, TwoCopiesLoadedAtOnceEachRunAndGo) {
  // Beside the documents: TMP must stay empty.
  ScratchFolder& copies = docs;
  const std::vector<std::string> names = {"LimeSifter", "LimeSifterCopy"};
  for (const std::string& name : names) {
    ASSERT_TRUE(::CopyFileA(ModulePath().c_str(),
                            (copies / (name + ".dll")).c_str(), TRUE));
  }
  ASSERT_TRUE(::CopyFileA(StandInLibraryPath().c_str(),
                          (copies / "xdwapi.dll").c_str(), TRUE));
  // Both loaded, each run twice, both freed; a census around the second
  // time, after what the process makes once for each file it loaded.
  auto load_run_and_free = [&] {
    LoadedModule first(copies / (names[0] + ".dll"));
    LoadedModule second(copies / (names[1] + ".dll"));
    ASSERT_NE(first.get(), nullptr);
    ASSERT_NE(second.get(), nullptr);
    ASSERT_NE(first.get(), second.get());
    for (std::size_t i = 0; i < names.size(); ++i) {
      const LoadedModule& module = i == 0 ? first : second;
      // An undisturbed run, then one whose tenth allocation fails: an
      // exception thrown in this copy, caught in this copy.
      for (std::uint64_t fail_from : {UINT64_MAX, std::uint64_t{10}}) {
        SCOPED_TRACE(names[i] + " failing from " + std::to_string(fail_from));
        Run(module, fail_from);
        ExpectLeftAsItShould(names[i], g_budget.refused, names[i]);
        EXPECT_EQ(g_budget.refused, fail_from != UINT64_MAX);
      }
    }
  };
  load_run_and_free();
  ASSERT_FALSE(HasFailure());
  const Census before = Census::Now();
  load_run_and_free();
  const Census after = Census::Now();
  EXPECT_EQ(after.tls, before.tls) << "TLS slots kept";
  EXPECT_EQ(after.handle, before.handle) << "handles kept";
  EXPECT_EQ(::GetModuleHandleA((copies / "LimeSifterCopy.dll").c_str()),
            nullptr);
}

class ModuleThreadTest : public ModuleRunFixture {};

// A host that keeps the module loaded and runs each command on a thread of
// its own: runs whose failed allocation threw inside the module leave no
// more behind when their threads end than undisturbed runs do. (Short
// threads grow the heaps by themselves under some Wines: the undisturbed
// runs measure that.)
TEST_F(ModuleThreadTest, RunsThatFailedOnThreadsOfTheirOwnLeaveNothingBehind) {
  constexpr int kThreads = 500;
  // One page, marked: the run is short.
  const std::string page = docs / "one.xdw";
  ASSERT_TRUE(WriteWholeFile(
      page, standin::SketchText({{"p", {standin::LimeNote()}}})));
  LoadedModule module;
  ASSERT_NE(module.get(), nullptr) << ModulePath();
  auto heap_growth = [&](std::uint64_t fail_from) {
    return HeapGrowthOverThreads(kThreads, [&](int) {
      const bool refused = RunOver(module, fail_from, page);
      EXPECT_EQ(refused, fail_from != UINT64_MAX);
      ::DeleteFileA((docs / "one-抽出.xdw").c_str());
      g_boxes = std::vector<std::string>();  // none held at the look
      return !HasFailure();
    });
  };
  heap_growth(UINT64_MAX);  // what the process makes once for good
  const std::int64_t undisturbed = heap_growth(UINT64_MAX);
  const std::int64_t failed = heap_growth(10);
  std::printf("%d runs on threads of their own: heap %+lld bytes undisturbed, "
              "%+lld with a failed allocation\n",
              kThreads, static_cast<long long>(undisturbed),
              static_cast<long long>(failed));
  EXPECT_LE(failed - undisturbed, kHeapNoise)
      << "what the runs that failed left behind";
  EXPECT_TRUE(tmp.Names().empty()) << "left in TMP";
}

void PrintTo(const Neighbour& neighbour, std::ostream* out) {
  *out << neighbour.name;
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, ModuleAllocationTest,
    ::testing::Values(Neighbour{"alone", nullptr},
                      Neighbour{"beside MinGW's shared libgcc",
                                "other-runtimes\\libgcc_s_dw2-1.dll"}));

}  // namespace
}  // namespace limesifter::testing
