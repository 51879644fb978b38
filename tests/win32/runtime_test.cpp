// The C++ runtime's pieces that every DLL of the build takes from
// runtime/win32 (each thread's exception state, the frame table, the guards
// of statics, the emergency pool's release), through runtime_probe.dll,
// which is built with them as the module is: exceptions and guarded statics
// work, on several threads at once, and loads that used them leave nothing
// behind.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/win32/module_under_test.h"
#include "tests/win32/process_census.h"

namespace limesifter::testing {
namespace {

std::string ProbePath() { return BuildFolder() + "\\runtime_probe.dll"; }

using IntFunction = int (*)();
using FramesFunction = int (*)(int, int*);
using ThreadsFunction = int (*)(int, int, int*);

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
  int constructions = 0;
  EXPECT_EQ(threads(4, 50, &constructions), 0);
  EXPECT_EQ(constructions, 1) << "a guarded static made more than once";
  EXPECT_EQ(retried(), 2);
}

TEST(Win32RuntimeTest, ExceptionsAndGuardedStaticsWorkOnEveryThread) {
  LoadedModule probe(ProbePath());
  ASSERT_NE(probe.get(), nullptr) << ProbePath();
  UseEverything(probe, "first load");
}

TEST(Win32RuntimeTest, LoadsThatThrowOnSeveralThreadsLeaveNothingBehind) {
  constexpr int kWarmUp = 5;
  constexpr int kCycles = 300;
  for (int i = 0; i < kWarmUp && !HasFailure(); ++i) {
    LoadedModule probe(ProbePath());
    ASSERT_NE(probe.get(), nullptr) << ProbePath();
    UseEverything(probe, "warm-up");
  }
  ASSERT_FALSE(HasFailure());
  const Census before = Census::Now();
  int cycles = 0;
  while (cycles < kCycles && !HasFailure()) {
    {
      LoadedModule probe(ProbePath());
      ASSERT_NE(probe.get(), nullptr) << ProbePath();
      UseEverything(probe, "cycle " + std::to_string(cycles));
    }
    ++cycles;
    if (SlotOrHandleKeptSince(before)) break;
  }
  const Census after = Census::Now();
  std::printf("runtime probe, %d cycles: %s\n", cycles,
              Compare(before, after).c_str());
  EXPECT_EQ(cycles, kCycles);
  ExpectNothingKept(before, after);
}

}  // namespace
}  // namespace limesifter::testing
