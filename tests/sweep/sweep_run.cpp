/*
 * Drives one scenario through a runner: a clean run first, then one run for each chosen call and
 * fault kind. The clean run's calls, counted per operation, decide which faults are planned, so it
 * has to come before the others. Each run gets its own folders with freshly written sources, is
 * checked by CheckRun while its files still exist, and adds what is wrong to the shared report.
 */
#include "tests/sweep/sweep_run.h"

#include <set>
#include <system_error>

#include "tests/sweep/sweep_checks.h"
#ifdef _WIN32
#include "tests/support/win32_whole_file.h"
#else
#include "tests/support/posix_whole_file.h"
#endif

namespace limesifter::testing {
namespace {

namespace fs = std::filesystem;

bool SetUpRun(const SweepScenario& scenario, const RunFolders& folders) {
  std::error_code error;
  fs::create_directories(folders.docs, error);
  fs::create_directories(folders.tmp, error);
  if (error) return false;
  for (const SweepFile& file : scenario.files) {
    const fs::path path = folders.docs / file.name;
    if (!WriteWholeFile(path.native(), file.text)) return false;
  }
  return true;
}

std::set<std::uint64_t> CallsToFail(std::uint64_t calls,
                                    FaultSelection selection) {
  std::set<std::uint64_t> chosen;
  if (selection == FaultSelection::kEveryCall) {
    for (std::uint64_t call = 1; call <= calls; ++call) chosen.insert(call);
  } else {
    // The set drops duplicates and the test drops calls that never happened: 5 calls give 1, 2 and
    // 5, while a single call gives just 1.
    for (std::uint64_t call : {std::uint64_t{1}, std::uint64_t{2}, calls}) {
      if (call >= 1 && call <= calls) chosen.insert(call);
    }
  }
  return chosen;
}

}  // namespace

std::string PlannedFault::Describe() const {
  return std::string(standin::OperationName(operation)) + ":" +
         std::to_string(call) +
         (kind == FaultKind::kTransient ? " transient" : " persistent");
}

SweepReport RunSweep(SweepRunner& runner, const SweepScenario& scenario,
                     const fs::path& work, FaultSelection selection) {
  SweepReport report;
  std::error_code error;
  fs::create_directories(work / "scenario", error);
  runner.PrepareScenario(scenario, work / "scenario");

  auto run = [&](const std::optional<PlannedFault>& fault) {
    // The counter both numbers the folder and counts the run, so the clean run uses run-0.
    const fs::path root = work / ("run-" + std::to_string(report.runs++));
    const RunFolders folders{root, root / "docs", root / "tmp"};
    const std::string label =
        scenario.name + " " + (fault ? fault->Describe() : "clean run") + ": ";
    RunOutcome outcome;
    if (!SetUpRun(scenario, folders)) {
      report.violations.push_back(label + "cannot set up " + root.u8string());
    } else {
      outcome = runner.Run(scenario, folders, fault);
      for (const std::string& wrong : CheckRun(scenario, fault, outcome, folders)) {
        report.violations.push_back(label + wrong);
      }
    }
    std::error_code ignored;
    fs::remove_all(root, ignored);
    return outcome;
  };

  // If this run cannot be set up, its outcome holds no calls: the report then has that violation
  // and no faults are tried.
  const RunOutcome clean = run(std::nullopt);
  for (const CallSeen& call : clean.calls) ++report.calls[call.operation];
  // The runs made in this loop leave report.calls alone. An operation with 5 calls adds 10 runs
  // under kEveryCall and 6 under kRepresentative.
  for (const auto& [operation, calls] : report.calls) {
    for (std::uint64_t call : CallsToFail(calls, selection)) {
      for (FaultKind kind : {FaultKind::kTransient, FaultKind::kPersistent}) {
        run(PlannedFault{operation, call, kind});
      }
    }
  }
  return report;
}

}  // namespace limesifter::testing
