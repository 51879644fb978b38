// The sweep's runs in this process: the core's command over the stand-in
// library, laid under the decorator that injects the planned fault, with
// the system's own files and temporary folder; the registry, the message
// boxes and the rest are doubles. An exception that leaves the command is
// caught here and counts against it.
#pragma once

#include "tests/sweep/sweep_run.h"

namespace limesifter::testing {

class InProcessRunner final : public SweepRunner {
 public:
  void PrepareScenario(const SweepScenario&,
                       const std::filesystem::path&) override {}
  RunOutcome Run(const SweepScenario& scenario, const RunFolders& folders,
                 const std::optional<PlannedFault>& fault) override;
};

}  // namespace limesifter::testing
