#include "tests/sweep/host_runner.h"

#include "core/command_identity.h"
#include "core/text/cp932.h"
#include "platform/posix/sqlite_registry.h"
#include "profile/my_data.h"
#include "tests/sweep/host_output.h"
#include "tests/support/posix_process.h"

namespace limesifter::testing {
namespace {

constexpr auto kRunLimit = std::chrono::seconds(20);

}  // namespace

HostRunner::~HostRunner() = default;

void HostRunner::PrepareScenario(const SweepScenario& scenario,
                                 const std::filesystem::path& dir) {
  registry_ = (dir / "registry.sqlite3").string();
  if (!scenario.style) return;
  posix::SqliteRegistry registry(registry_);
  MyData data(registry);
  data.style = *scenario.style;
  data.WriteStyle(CommandTitle);  // a failure shows in the clean run
}

RunOutcome HostRunner::Run(const SweepScenario& scenario,
                           const RunFolders& folders,
                           const std::optional<PlannedFault>& fault) {
  const std::string trace = (folders.root / "trace.log").string();
  std::vector<std::string> overrides = {
      "LIMESIFTER_REGISTRY=" + registry_,
      "LIMESIFTER_PLUGIN=" + binary_dir_ + "/LimeSifter.so",
      "TMP=" + folders.tmp.string(),
      "LIMESIFTER_STANDIN_TRACE=" + trace,
  };
  if (fault) overrides.push_back("LIMESIFTER_STANDIN_FAULTS=" + FaultList(*fault));
  ProcessLaunch launch;
  launch.argv = {binary_dir_ + "/limesifter", "run", "--"};
  for (const SweepFile& file : scenario.files) {
    launch.argv.push_back((folders.docs / file.name).string());
  }
  launch.env = EnvironmentWith(overrides, {"TMPDIR", "LIMESIFTER_STANDIN_FAULTS"});
  launch.folder = folders.docs.string();
  launch.out_path = (folders.root / "host.out").string();
  launch.err_path = (folders.root / "host.err").string();

  RunOutcome outcome;
  const ProcessResult result = RunProcess(launch, kRunLimit);
  ReadMessageLines(
      result.err,
      [](const std::string& utf8) {
        return posix::Utf8ToCp932(utf8).value_or(utf8);
      },
      outcome);
  // The exit status tells whether a document failed.
  const int expected = ExpectedExitStatus(outcome);
  if (!result.Exited(expected)) {
    outcome.abnormal = result.Describe() + ", expected exit " + std::to_string(expected);
  }
  ReadTrace(ReadWholeFile(trace).value_or(""), outcome);
  CheckFaultListSufficed(fault, outcome);
  return outcome;
}

}  // namespace limesifter::testing
