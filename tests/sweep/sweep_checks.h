// What must hold after every run of the sweep, however it was disturbed.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tests/sweep/sweep_run.h"

namespace limesifter::testing {

// How the command treats the result of an operation's call.
struct ResultUse {
  bool reported;       // a failure is shown to the user
  bool may_skip_page;  // a failure may leave a marked page out of the output
};
ResultUse HowResultIsUsed(Operation operation);

// Everything wrong with the run, one line each; empty when all holds. A
// clean run (no fault) must write exactly the expected pages; a disturbed
// one may stop early.
std::vector<std::string> CheckRun(const SweepScenario& scenario,
                                  const std::optional<PlannedFault>& fault,
                                  const RunOutcome& outcome,
                                  const RunFolders& folders);

}  // namespace limesifter::testing
