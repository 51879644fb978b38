// A fault at every call, in this process: the core's command over the
// stand-in library and the system's files, the fault planned in code. An
// exception that leaves the command fails the run (the exports would hide
// it). The same on Windows, under Wine, with its own file system.
#include "tests/sweep/in_process_runner.h"
#include "tests/sweep/sweep_test_support.h"

namespace limesifter::testing {
namespace {

constexpr FaultSelection kSelection = FaultSelection::kEveryCall;

class InProcessSweepTest : public ::testing::Test {
 protected:
  InProcessRunner runner;
};

TEST_F(InProcessSweepTest, SampleWithoutProfile) {
  ExpectSweepHolds(runner, "a_sample_without_profile", kSelection);
}

TEST_F(InProcessSweepTest, SampleRemovingMarkers) {
  ExpectSweepHolds(runner, "b_sample_removing_markers", kSelection);
}

TEST_F(InProcessSweepTest, ThreeFilesSecondUnmarked) {
  ExpectSweepHolds(runner, "c_three_files_second_unmarked", kSelection);
}

TEST_F(InProcessSweepTest, ThirdMarkedPageIsLast) {
  ExpectSweepHolds(runner, "d_third_marked_page_last", kSelection);
}

}  // namespace
}  // namespace limesifter::testing
