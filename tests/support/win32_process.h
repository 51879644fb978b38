// A child process for Windows tests that run the host as a user would: its
// command line, folder and standard handles, environment variables set or
// removed for it alone, and a time limit after which it is ended, so that a
// run that hangs fails instead of holding up the suite. The Windows side of
// posix_process.h.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/win32/windows_api.h"
#include "tests/support/win32_inheritable_file.h"

namespace limesifter::testing {

struct Win32Launch {
  std::string command_line;  // the program, quoted, and its arguments
  // Our environment with these set (or, without a value, removed).
  std::vector<std::pair<std::string, std::optional<std::string>>> env;
  std::string folder;           // the working folder; "" keeps ours
  std::string in_path = "NUL";  // standard input from here; "" keeps ours
  std::string out_path;         // standard output here; "" keeps ours
  std::string err_path;  // standard error here; "" keeps ours; out_path's
                         // name shares out_path's handle
};

// The status a child that was ended at its time limit is given.
constexpr DWORD kTimedOutStatus = 124;

class Win32ChildProcess {
 public:
  explicit Win32ChildProcess(const Win32Launch& launch) {
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
    for (const auto& [name, value] : launch.env) {
      saved.emplace_back(name, Variable(name));
      ::SetEnvironmentVariableA(name.c_str(), value ? value->c_str() : nullptr);
    }
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    HANDLE in = Open(launch.in_path, false, STD_INPUT_HANDLE);
    HANDLE out = Open(launch.out_path, true, STD_OUTPUT_HANDLE);
    HANDLE err = launch.err_path == launch.out_path && !launch.out_path.empty()
                     ? out
                     : Open(launch.err_path, true, STD_ERROR_HANDLE);
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = err;
    std::string command = launch.command_line;
    PROCESS_INFORMATION process{};
    if (::CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0,
                         nullptr,
                         launch.folder.empty() ? nullptr : launch.folder.c_str(),
                         &startup, &process)) {
      ::CloseHandle(process.hThread);
      process_ = process.hProcess;
      id_ = process.dwProcessId;
      started_at_ = ::GetTickCount64();
    }
    Close(in);
    Close(out);
    if (err != out) Close(err);
    for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
      ::SetEnvironmentVariableA(it->first.c_str(),
                                it->second ? it->second->c_str() : nullptr);
    }
  }
  ~Win32ChildProcess() {
    if (process_ == nullptr) return;
    if (!exit_status_) End();
    ::CloseHandle(process_);
  }
  Win32ChildProcess(const Win32ChildProcess&) = delete;
  Win32ChildProcess& operator=(const Win32ChildProcess&) = delete;

  bool Started() const { return process_ != nullptr; }
  DWORD Id() const { return id_; }

  // Whether it ended within `milliseconds` from now; it is left running.
  bool EndsWithin(DWORD milliseconds) {
    if (process_ == nullptr) return true;
    if (::WaitForSingleObject(process_, milliseconds) != WAIT_OBJECT_0) {
      return false;
    }
    DWORD status = 0;
    ::GetExitCodeProcess(process_, &status);
    exit_status_ = status;
    return true;
  }

  // Its exit status; nullopt when it did not start, or did not end within
  // `limit` milliseconds from its start (it is ended then, with status
  // kTimedOutStatus).
  std::optional<DWORD> Wait(DWORD limit) {
    if (process_ == nullptr || timed_out_) return std::nullopt;
    if (exit_status_) return exit_status_;
    const ULONGLONG spent = ::GetTickCount64() - started_at_;
    const DWORD left = spent >= limit ? 0 : static_cast<DWORD>(limit - spent);
    if (EndsWithin(left)) return exit_status_;
    End();
    return std::nullopt;
  }

 private:
  static std::optional<std::string> Variable(const std::string& name) {
    const DWORD size = ::GetEnvironmentVariableA(name.c_str(), nullptr, 0);
    if (size == 0) return std::nullopt;
    std::string value(size, '\0');
    value.resize(::GetEnvironmentVariableA(name.c_str(), value.data(), size));
    return value;
  }
  static HANDLE Open(const std::string& path, bool write, DWORD ours) {
    return path.empty() ? ::GetStdHandle(ours) : Inheritable(path, write);
  }
  // Only the handles opened here: our own standard handles stay.
  void Close(HANDLE handle) {
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr) return;
    for (DWORD ours : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
      if (handle == ::GetStdHandle(ours)) return;
    }
    ::CloseHandle(handle);
  }
  void End() {
    ::TerminateProcess(process_, kTimedOutStatus);
    ::WaitForSingleObject(process_, INFINITE);
    exit_status_ = kTimedOutStatus;
    timed_out_ = true;
  }

  HANDLE process_ = nullptr;
  DWORD id_ = 0;
  ULONGLONG started_at_ = 0;
  std::optional<DWORD> exit_status_;
  bool timed_out_ = false;
};

}  // namespace limesifter::testing
