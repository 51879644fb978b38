// The sweep's runs through the product itself: the command-line host, a
// process per run, loads the module, which reads its profile store and
// calls the stand-in document library; the fault goes in through
// LIMESIFTER_STANDIN_FAULTS and the calls come back through the library's
// trace, whose open-at-exit lines say what was left open. Natively the
// host is limesifter with LimeSifter.so and the SQLite registry; on Windows
// limesifter.exe with LimeSifter.dll, the registry and message boxes that
// its non-interactive mode writes to standard error.
#pragma once

#include <string>

#include "tests/sweep/sweep_run.h"

namespace limesifter::testing {

class HostRunner final : public SweepRunner {
 public:
  // `binary_dir` holds the host, the module and the document library.
  explicit HostRunner(std::string binary_dir)
      : binary_dir_(std::move(binary_dir)) {}
  ~HostRunner() override;  // on Windows: the registry as it was found

  void PrepareScenario(const SweepScenario& scenario,
                       const std::filesystem::path& dir) override;
  RunOutcome Run(const SweepScenario& scenario, const RunFolders& folders,
                 const std::optional<PlannedFault>& fault) override;

 private:
  std::string binary_dir_;
  std::string registry_;  // natively: the SQLite file of the scenario
};

}  // namespace limesifter::testing
