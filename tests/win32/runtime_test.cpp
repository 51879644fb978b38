// The C++ runtime's pieces that every DLL of the build takes from
// runtime/win32 (each thread's exception state, the frame table, the
// emergency pool's release), through runtime_probe.dll, which is built with
// them as the module is: exceptions work, on several threads at once, loads
// that used them leave nothing behind, and neither do threads that end while
// the DLL stays.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "tests/win32/module_under_test.h"
#include "tests/win32/process_census.h"

namespace limesifter::testing {
namespace {

std::string ProbePath() { return BuildFolder() + "\\runtime_probe.dll"; }

using IntFunction = int (*)();
using FramesFunction = int (*)(int, int*);
using ThreadsFunction = int (*)(int, int);
using CatchFunction = int (*)(int);

// Every export once, with failures added under `when`.
void UseEverything(const LoadedModule& probe, const std::string& when) {
  SCOPED_TRACE(when);
  auto frames = probe.Find<FramesFunction>("ThrowThroughFrames");
  auto uncaught = probe.Find<IntFunction>("UncaughtCount");
  auto nested = probe.Find<IntFunction>("NestedAndRethrown");
  auto memory = probe.Find<IntFunction>("OutOfMemoryIsCaught");
  auto threads = probe.Find<ThreadsFunction>("ThreadsAtOnce");
  auto retried = probe.Find<IntFunction>("StaticMadeAfterAFailure");
  ASSERT_TRUE(frames && uncaught && nested && memory && threads && retried);

  for (int depth : {0, 1, 5, 50}) {
    int destroyed = -1;
    EXPECT_EQ(frames(depth, &destroyed), 42) << depth << " frames";
    EXPECT_EQ(destroyed, depth + 1) << depth << " frames";
  }
  EXPECT_EQ(uncaught(), 10) << "uncaught exceptions during, after unwinding";
  EXPECT_EQ(nested(), 3);
  EXPECT_EQ(memory(), 1);
  EXPECT_EQ(threads(4, 50), 0);
  EXPECT_EQ(retried(), 2) << "a static whose first making threw";
}

TEST(Win32RuntimeTest, ExceptionsWorkOnEveryThread) {
  LoadedModule probe(ProbePath());
  ASSERT_NE(probe.get(), nullptr) << ProbePath();
  UseEverything(probe, "first load");
}

TEST(Win32RuntimeTest, LoadsThatThrowOnSeveralThreadsLeaveNothingBehind) {
  constexpr int kWarmUp = 5;
  constexpr int kCycles = 300;
  // Built as the probe is, with none of its code.
  const std::string control = BuildFolder() + "\\control_probe.dll";
  ExpectSameImports(ProbePath(), control);
  ASSERT_FALSE(HasFailure());
  const CensusCount probe = CountCycles(kWarmUp, kCycles, [](int n) {
    LoadedModule loaded(ProbePath());
    ASSERT_NE(loaded.get(), nullptr) << ProbePath();
    UseEverything(loaded, n == 0 ? "warm-up" : "cycle " + std::to_string(n));
  });
  const CensusCount controlled =
      CountCycles(kWarmUp, kCycles, [&](int) { CycleControl(control); });
  std::printf("runtime probe, %d cycles: %s\n", probe.cycles,
              CompareWithControl("runtime_probe.dll", probe,
                                 "control_probe.dll", controlled)
                  .c_str());
  ExpectNothingKeptBeyondControl(kCycles, probe, controlled);
}

// A host that keeps the DLL loaded and gives each command a thread of its
// own: threads that threw once inside the DLL and ended leave no more behind
// than the same threads that did not throw. (Under some Wines short threads
// grow the heaps by themselves: the threads that did not throw measure it.)
TEST(Win32RuntimeTest, ThreadsThatThrewAndEndedLeaveNothingBehind) {
  constexpr int kThreads = 2000;
  SwitchOnHeapFrontEnds();
  LoadedModule probe(ProbePath());
  ASSERT_NE(probe.get(), nullptr) << ProbePath();
  auto catch_one = probe.Find<CatchFunction>("CatchOne");
  ASSERT_NE(catch_one, nullptr);
  auto heap_growth = [&](int thrown) {
    return HeapGrowthOverThreads(kThreads, [&](int i) {
      const int caught = catch_one(thrown);
      EXPECT_EQ(caught, thrown) << "thread " << i;
      return caught == thrown;
    });
  };
  // A first round of each, for what the process makes once for good.
  heap_growth(0);
  heap_growth(1);
  const std::int64_t plain = heap_growth(0);
  const std::int64_t throwing = heap_growth(1);
  std::printf("%d short threads: heap %+lld bytes without an exception, "
              "%+lld with one\n",
              kThreads, static_cast<long long>(plain),
              static_cast<long long>(throwing));
  EXPECT_LE(throwing - plain, kHeapNoise)
      << "what threads that threw left behind";
}

}  // namespace
}  // namespace limesifter::testing
