// A fault at every call, through the product: for each reference scenario
// every call of every document-library operation fails in turn, once alone
// and once for good, in a fresh run of the command-line host. Under Wine,
// where each run starts Windows processes, each operation's first, second
// and last call.
#include <cstdlib>

#include "tests/support/build_folder.h"
#include "tests/sweep/host_output.h"
#include "tests/sweep/host_runner.h"
#include "tests/sweep/sweep_test_support.h"

namespace limesifter::testing {
namespace {

#if defined(_WIN32)
constexpr FaultSelection kSelection = FaultSelection::kRepresentative;
#else
constexpr FaultSelection kSelection = FaultSelection::kEveryCall;
#endif

class HostSweepTest : public ::testing::Test {
 protected:
  HostRunner runner{BinaryDir()};
};

TEST_F(HostSweepTest, SampleWithoutProfile) {
  ExpectSweepHolds(runner, "a_sample_without_profile", kSelection);
}

TEST_F(HostSweepTest, SampleRemovingMarkers) {
  ExpectSweepHolds(runner, "b_sample_removing_markers", kSelection);
}

TEST_F(HostSweepTest, ThreeFilesSecondUnmarked) {
  ExpectSweepHolds(runner, "c_three_files_second_unmarked",
                   kSelection);
}

TEST_F(HostSweepTest, ThirdMarkedPageIsLast) {
  ExpectSweepHolds(runner, "d_third_marked_page_last", kSelection);
}

// The persistent form names every call from the planned one on, as the
// environment's list has no "from here on".
TEST(HostFaultList, NamesTheCallAloneOrEveryCallFromIt) {
  EXPECT_EQ(FaultList({Operation::kSaveDocument, 2, FaultKind::kTransient}),
            "DwSaveDocument:2:0x80040001");
  const std::string persistent =
      FaultList({Operation::kInsertDocument, 3, FaultKind::kPersistent});
  EXPECT_EQ(persistent.rfind("DwInsertDocument:3:0x80040001,DwInsertDocument:4:", 0), 0u);
  EXPECT_NE(persistent.find(",DwInsertDocument:" +
                            std::to_string(3 + kPersistentCallsNamed - 1) +
                            ":0x80040001"),
            std::string::npos);
  EXPECT_EQ(persistent.find(":" + std::to_string(3 + kPersistentCallsNamed) + ":"),
            std::string::npos);
}

}  // namespace
}  // namespace limesifter::testing
