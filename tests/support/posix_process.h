// A child process for tests that run the host as a user would: its own
// environment, folder and user, its output kept in files, and a time limit
// after which it is killed, so that a run that hangs fails instead of
// holding up the suite.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/posix_whole_file.h"

namespace limesifter::testing {

struct ProcessLaunch {
  std::vector<std::string> argv;  // argv[0] is the program's path
  std::vector<std::string> env;   // the whole environment, NAME=VALUE
  std::string folder;             // the working folder; "" keeps ours
  std::string out_path;           // standard output goes here
  std::string err_path;           // standard error goes here
  // Instead of the two files: one pipe for both, whose reading end is
  // closed before the child starts (a reader that went away).
  bool unread_pipe = false;
  // Root may run the child as this user (65534, say), without
  // supplementary groups: root passes every permission check, a plain user
  // does not. Its group is `group`, else the number of the user.
  std::optional<uid_t> user;
  std::optional<gid_t> group;
  // The child starts with every signal at its default action and none
  // blocked, whatever the test inherited; but these, which it starts
  // ignoring (as under nohup).
  std::vector<int> ignored_signals;
};

struct ProcessResult {
  bool started = false;
  bool timed_out = false;  // killed at the time limit
  int exit_code = -1;      // -1 when it did not exit by itself
  int signal = 0;          // the signal that ended it, if any
  std::string out;
  std::string err;

  bool Exited(int code) const { return !timed_out && exit_code == code; }
  std::string Describe() const;  // "exit 0", "signal 11", "timed out"
};

// The lines of a child's output, without their line ends.
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A started child; Wait reaps it, killing it when the limit has passed.
class ChildProcess {
 public:
  explicit ChildProcess(const ProcessLaunch& launch);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  ProcessResult Wait(std::chrono::milliseconds limit);
  // True once the child has stopped (SIGSTOP); false when it ended or the
  // limit, counted from its start, passed first.
  bool WaitUntilStopped(std::chrono::milliseconds limit);
  void Signal(int signal);

 private:
  ProcessLaunch launch_;
  pid_t pid_ = -1;
  std::optional<int> ended_;  // its status, when WaitUntilStopped saw it end
  std::chrono::steady_clock::time_point started_at_;
};

inline ProcessResult RunProcess(const ProcessLaunch& launch,
                                std::chrono::milliseconds limit) {
  return ChildProcess(launch).Wait(limit);
}

// Our own environment with `overrides` (NAME=VALUE) put over it and the
// names in `removed` taken out.
std::vector<std::string> EnvironmentWith(
    const std::vector<std::string>& overrides,
    const std::vector<std::string>& removed = {});

}  // namespace limesifter::testing
