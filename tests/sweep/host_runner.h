// The sweep's runs through the product itself: the command-line host, a
// process per run, loads LimeSifter.so, which reads the SQLite registry and
// calls the stand-in xdwapi.so; the fault goes in through
// LIMESIFTER_STANDIN_FAULTS and the calls come back through the library's
// trace, whose open-at-exit lines say what was left open.
#pragma once

#include <string>

#include "tests/sweep/sweep_run.h"

namespace limesifter::testing {

class HostRunner final : public SweepRunner {
 public:
  // `binary_dir` holds limesifter, LimeSifter.so and xdwapi.so.
  explicit HostRunner(std::string binary_dir)
      : binary_dir_(std::move(binary_dir)) {}

  void PrepareScenario(const SweepScenario& scenario,
                       const std::filesystem::path& dir) override;
  RunOutcome Run(const SweepScenario& scenario, const RunFolders& folders,
                 const std::optional<PlannedFault>& fault) override;

 private:
  std::string binary_dir_;
  std::string registry_;
};

// LIMESIFTER_STANDIN_FAULTS for the fault: a persistent one names each call
// from its first on, this many of them.
constexpr std::uint64_t kPersistentCallsNamed = 600;
std::string FaultList(const PlannedFault& fault);

}  // namespace limesifter::testing
