#include <windows.h>

#include <optional>
#include <utility>
#include <vector>

#include "core/command_identity.h"
#include "platform/win32/win32_registry.h"
#include "profile/my_data.h"
#include "tests/support/win32_inheritable_file.h"
#include "tests/support/win32_whole_file.h"
#include "tests/sweep/host_output.h"
#include "tests/sweep/host_runner.h"

namespace limesifter::testing {
namespace {

constexpr DWORD kRunLimitMilliseconds = 20000;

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

// The child's environment is ours with these variables set; ours is put
// back afterwards.
class ChildEnvironment {
 public:
  ChildEnvironment() = default;
  ChildEnvironment(const ChildEnvironment&) = delete;
  ChildEnvironment& operator=(const ChildEnvironment&) = delete;
  ~ChildEnvironment() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      ::SetEnvironmentVariableA(it->first.c_str(),
                                it->second ? it->second->c_str() : nullptr);
    }
  }

  void Set(const std::string& name, const std::optional<std::string>& value) {
    std::optional<std::string> old;
    const DWORD size = ::GetEnvironmentVariableA(name.c_str(), nullptr, 0);
    if (size > 0) {
      std::string buffer(size, '\0');
      const DWORD length =
          ::GetEnvironmentVariableA(name.c_str(), buffer.data(), size);
      buffer.resize(length);
      old = buffer;
    }
    saved_.emplace_back(name, old);
    ::SetEnvironmentVariableA(name.c_str(), value ? value->c_str() : nullptr);
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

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
  for (const SweepFile& file : scenario.files) {
    command += " " + Quoted((folders.docs / file.name).string());
  }

  RunOutcome outcome;
  DWORD status = 0;
  {
    ChildEnvironment environment;
    environment.Set("TMP", folders.tmp.string());
    environment.Set("LIMESIFTER_STANDIN_TRACE", trace);
    environment.Set("LIMESIFTER_STANDIN_FAULTS",
                    fault ? std::optional<std::string>(FaultList(*fault))
                          : std::nullopt);
    environment.Set("LIMESIFTER_HOST_NONINTERACTIVE", std::string("1"));

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = Inheritable("NUL", false);
    startup.hStdOutput = Inheritable(out, true);
    startup.hStdError = Inheritable(err, true);
    PROCESS_INFORMATION process{};
    const BOOL started = ::CreateProcessA(
        nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
        folders.docs.string().c_str(), &startup, &process);
    for (HANDLE h : {startup.hStdInput, startup.hStdOutput, startup.hStdError}) {
      if (h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
    }
    if (!started) {
      outcome.abnormal = "not started: " + command;
      return outcome;
    }
    if (::WaitForSingleObject(process.hProcess, kRunLimitMilliseconds) ==
        WAIT_TIMEOUT) {
      ::TerminateProcess(process.hProcess, 124);
      ::WaitForSingleObject(process.hProcess, INFINITE);
      outcome.abnormal = "timed out";
    }
    ::GetExitCodeProcess(process.hProcess, &status);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
  }
  ReadMessageLines(ReadWholeFile(err).value_or(""), Cp932FromUtf8, outcome);
  // The status the messages call for: 1 after a failure message.
  if (outcome.abnormal.empty() &&
      status != static_cast<DWORD>(ExpectedExitStatus(outcome))) {
    outcome.abnormal = "exit " + std::to_string(status);
  }
  ReadTrace(ReadWholeFile(trace).value_or(""), outcome);
  CheckFaultListSufficed(fault, outcome);
  return outcome;
}

}  // namespace limesifter::testing
