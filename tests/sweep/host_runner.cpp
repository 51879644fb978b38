#include "tests/sweep/host_runner.h"

#include <cstdlib>
#include <sstream>

#include "core/command_identity.h"
#include "core/text/cp932.h"
#include "platform/posix/sqlite_registry.h"
#include "profile/my_data.h"
#include "tests/sweep/posix_process.h"

namespace limesifter::testing {
namespace {

constexpr auto kRunLimit = std::chrono::seconds(20);
constexpr char kMessagePrefix[] = "LimeSifter: ";

std::string Hex(DwResult code) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(code));
  return text;
}

// One line of the library's trace:
//   DwCloseDocument doc=2 -> 0x80040001 injected
//   open-at-exit doc=3 path="..."
void ReadTraceLine(const std::string& line, RunOutcome& outcome) {
  const std::string name = line.substr(0, line.find(' '));
  const std::size_t doc = line.find(" doc=");
  const DwDocument document =
      doc == std::string::npos
          ? 0
          : static_cast<DwDocument>(std::strtoul(line.c_str() + doc + 5, nullptr, 10));
  if (name == "open-at-exit") {
    outcome.open_at_end.push_back(document);
    return;
  }
  std::optional<Operation> operation = standin::OperationNamed(name);
  const std::size_t arrow = line.find(" -> 0x");
  if (!operation || arrow == std::string::npos) {
    outcome.leftovers.push_back("unreadable trace line: " + line);
    return;
  }
  CallSeen call;
  call.operation = *operation;
  call.result = static_cast<DwResult>(
      std::strtoul(line.c_str() + arrow + 6, nullptr, 16));
  const std::string injected = " injected";
  call.injected = line.size() >= injected.size() &&
                  line.compare(line.size() - injected.size(), injected.size(),
                               injected) == 0;
  call.document = document;
  outcome.calls.push_back(call);
}

}  // namespace

std::string FaultList(const PlannedFault& fault) {
  const std::uint64_t last = fault.kind == FaultKind::kTransient
                                 ? fault.call
                                 : fault.call + kPersistentCallsNamed - 1;
  std::string list;
  for (std::uint64_t call = fault.call; call <= last; ++call) {
    if (!list.empty()) list += ',';
    list += std::string(standin::OperationName(fault.operation)) + ":" +
            std::to_string(call) + ":" + Hex(kInjectedCode);
  }
  return list;
}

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
  ProcessSpec spec;
  spec.argv = {binary_dir_ + "/limesifter", "run", "--"};
  for (const SweepFile& file : scenario.files) {
    spec.argv.push_back((folders.docs / file.name).string());
  }
  spec.env = EnvironmentWith(overrides, {"TMPDIR", "LIMESIFTER_STANDIN_FAULTS"});
  spec.folder = folders.docs.string();
  spec.out_path = (folders.root / "host.out").string();
  spec.err_path = (folders.root / "host.err").string();

  RunOutcome outcome;
  const ProcessResult result = RunProcess(spec, kRunLimit);
  if (!result.Exited(0)) outcome.abnormal = result.Describe();
  std::istringstream err(result.err);
  for (std::string line; std::getline(err, line);) {
    if (line.rfind(kMessagePrefix, 0) != 0) {
      outcome.leftovers.push_back("unexpected output: " + line);
      continue;
    }
    const std::string utf8 = line.substr(sizeof kMessagePrefix - 1);
    outcome.messages.push_back(posix::Utf8ToCp932(utf8).value_or(utf8));
  }
  std::istringstream lines(ReadWholeFile(trace).value_or(""));
  for (std::string line; std::getline(lines, line);) ReadTraceLine(line, outcome);
  if (fault && fault->kind == FaultKind::kPersistent) {
    std::uint64_t calls = 0;
    for (const CallSeen& call : outcome.calls) {
      calls += call.operation == fault->operation ? 1 : 0;
    }
    if (calls >= fault->call + kPersistentCallsNamed) {
      outcome.leftovers.push_back("more calls than the fault list names");
    }
  }
  return outcome;
}

}  // namespace limesifter::testing
