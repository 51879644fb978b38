/*
 * Runs the built command-line host as a child process for the fault sweep and turns what it leaves
 * behind into a RunOutcome. PrepareScenario puts the scenario's style in the registry, and Run
 * does not touch it, so it has to come before the scenario's runs. Run passes the folders, the
 * trace path and the planned fault through the environment, then reads the host's messages and
 * trace back from files under the run's root.
 */
#include <windows.h>

#include <optional>
#include <utility>
#include <vector>

#include "core/command_identity.h"
#include "platform/win32/win32_registry.h"
#include "profile/my_data.h"
#include "tests/support/win32_process.h"
#include "tests/support/win32_whole_file.h"
#include "tests/sweep/host_output.h"
#include "tests/sweep/host_runner.h"

namespace limesifter::testing {
namespace {

constexpr DWORD kRunLimitMilliseconds = 20000;

// Each conversion is called twice, first without a buffer to learn the size. Lengths are passed
// explicitly, so no terminator is counted: the six UTF-8 bytes of "抽出" become two wide characters,
// then four bytes.
std::string Cp932FromUtf8(const std::string& utf8) {
  const int wide_size = ::MultiByteToWideChar(
      CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(wide_size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                        wide.data(), wide_size);
  const int size = ::WideCharToMultiByte(932, 0, wide.data(), wide_size,
                                         nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(932, 0, wide.data(), wide_size, text.data(), size,
                        nullptr, nullptr);
  return text;
}

std::string Quoted(const std::string& argument) {
  return "\"" + argument + "\"";
}

// The host's folder as a path from the root of the current drive.
std::string WindowsPath(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

}  // namespace

HostRunner::~HostRunner() {
  // Wine's registry is shared with the tests that follow.
  win32::Win32Registry registry;
  MyData(registry).DeleteProfile(CommandTitle);
}

void HostRunner::PrepareScenario(const SweepScenario& scenario,
                                 const std::filesystem::path&) {
  win32::Win32Registry registry;
  MyData data(registry);
  // Deleted even when the scenario has no style; otherwise the style of the scenario before it
  // would still apply.
  data.DeleteProfile(CommandTitle);
  if (!scenario.style) return;
  data.style = *scenario.style;
  data.WriteStyle(CommandTitle);  // a failure shows in the clean run
}

RunOutcome HostRunner::Run(const SweepScenario& scenario,
                           const RunFolders& folders,
                           const std::optional<PlannedFault>& fault) {
  const std::string folder = WindowsPath(binary_dir_);
  const std::string trace = (folders.root / "trace.log").string();
  const std::string out = (folders.root / "host.out").string();
  const std::string err = (folders.root / "host.err").string();
  std::string command = Quoted(folder + "\\limesifter.exe") + " run --";
  // The host gets the documents in the scenario's order, each quoted so that a path with spaces
  // stays one argument.
  for (const SweepFile& file : scenario.files) {
    command += " " + Quoted((folders.docs / file.name).string());
  }

  RunOutcome outcome;
  Win32Launch launch;
  launch.command_line = command;
  launch.env = {
      {"TMP", folders.tmp.string()},
      {"LIMESIFTER_STANDIN_TRACE", trace},
      {"LIMESIFTER_STANDIN_FAULTS",
       fault ? std::optional<std::string>(FaultList(*fault)) : std::nullopt},
      {"LIMESIFTER_HOST_NONINTERACTIVE", std::string("1")},
  };
  launch.folder = folders.docs.string();
  launch.out_path = out;
  launch.err_path = err;
  Win32ChildProcess host(launch);
  if (!host.Started()) {
    outcome.abnormal = "not started: " + command;
    return outcome;
  }
  const std::optional<DWORD> status = host.Wait(kRunLimitMilliseconds);
  // A non-empty abnormal also keeps the check below from dereferencing the missing status.
  if (!status) outcome.abnormal = "timed out";
  // Read before the status is judged, because the expected status is worked out from these
  // messages. A file that can't be read counts as empty.
  ReadMessageLines(ReadWholeFile(err).value_or(""), Cp932FromUtf8, outcome);
  // The status the messages call for: 1 after a failure message.
  if (outcome.abnormal.empty() &&
      *status != static_cast<DWORD>(ExpectedExitStatus(outcome))) {
    outcome.abnormal = "exit " + std::to_string(*status);
  }
  // Read after a timeout too, so the outcome holds the calls traced up to then.
  ReadTrace(ReadWholeFile(trace).value_or(""), outcome);
  CheckFaultListSufficed(fault, outcome);
  return outcome;
}

}  // namespace limesifter::testing
