/*
 * Starts a program with fork and execve as a ProcessLaunch describes it, and polls for its end
 * within a time limit. The constructor prepares whatever needs memory before the fork, and the
 * child then runs only BecomeChild. A child's status can be collected just once, so `ended_` keeps
 * one that WaitUntilStopped came upon, and Wait sets `pid_` to -1 when done; the other methods
 * check both before they touch the process.
 */
#include "tests/support/posix_process.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <thread>

extern char** environ;

namespace limesifter::testing {
namespace {

// The pointers lead into the strings themselves, so the vector must stay alive and unchanged until
// execve. The null at the end is how execve finds the end of the list.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// In the child, between fork and exec: only async-signal-safe calls.
[[noreturn]] void BecomeChild(const ProcessLaunch& launch, int unread,
                              char** argv, char** envp) {
  int in = ::open("/dev/null", O_RDONLY);
  int out = unread;
  int err = unread;
  if (!launch.unread_pipe) {
    out = ::open(launch.out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    err = ::open(launch.err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  // A failed step of the preparation ends the child with 126, a failed execve with 127.
  if (in < 0 || out < 0 || err < 0) ::_exit(126);
  struct sigaction action = {};
  sigemptyset(&action.sa_mask);
  // Ignored signals stay ignored across execve, so what this process ignores would otherwise leak
  // into the program.
  for (int signal = 1; signal < NSIG; ++signal) {
    if (signal == SIGKILL || signal == SIGSTOP) continue;
    action.sa_handler = SIG_DFL;
    for (int ignored : launch.ignored_signals) {
      if (ignored == signal) action.sa_handler = SIG_IGN;
    }
    ::sigaction(signal, &action, nullptr);  // fails for the C library's own
  }
  // The signal mask is inherited as well; a signal blocked here would stay blocked in the program.
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  if (::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) {
    ::_exit(126);
  }
  if (launch.user) {
    const gid_t group = launch.group.value_or(static_cast<gid_t>(*launch.user));
    // Groups go first: once the user is no longer root, they could not be changed. Without a
    // group, user 1000 gets group 1000.
    if (::setgroups(0, nullptr) != 0 || ::setresgid(group, group, group) != 0 ||
        ::setresuid(*launch.user, *launch.user, *launch.user) != 0) {
      ::_exit(126);
    }
  }
  // Comes after the output files are opened, so their relative paths start from the parent's
  // folder, while a relative argv[0] starts from this one.
  if (!launch.folder.empty() && ::chdir(launch.folder.c_str()) != 0) ::_exit(126);
  ::execve(argv[0], argv, envp);
  ::_exit(127);
}

}  // namespace

std::string ProcessResult::Describe() const {
  if (!started) return "not started";
  if (timed_out) return "timed out";
  if (signal != 0) return "signal " + std::to_string(signal);
  return "exit " + std::to_string(exit_code);
}

ChildProcess::ChildProcess(const ProcessLaunch& launch) : launch_(launch) {
  std::vector<std::string> argv = launch_.argv;
  std::vector<std::string> env = launch_.env;
  std::vector<char*> argv_pointers = Pointers(argv);
  std::vector<char*> env_pointers = Pointers(env);
  int unread[2] = {-1, -1};
  if (launch_.unread_pipe) {
    // With the read end closed before the fork, the child's writes meet a pipe without a reader:
    // SIGPIPE, or EPIPE where that signal is ignored.
    if (::pipe(unread) != 0) return;
    ::close(unread[0]);
  }
  started_at_ = std::chrono::steady_clock::now();
  pid_ = ::fork();
  if (pid_ == 0) {
    BecomeChild(launch_, unread[1], argv_pointers.data(), env_pointers.data());
  }
  if (unread[1] >= 0) ::close(unread[1]);
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0 && !ended_) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
}

ProcessResult ChildProcess::Wait(std::chrono::milliseconds limit) {
  ProcessResult result;
  if (pid_ <= 0) return result;
  result.started = true;
  int status = ended_.value_or(0);
  while (!ended_) {
    pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) break;
    // The limit runs from the fork, not from this call: with 5 s, a Wait that begins after 3 s has
    // 2 s left.
    if (std::chrono::steady_clock::now() - started_at_ > limit) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
      result.timed_out = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  pid_ = -1;
  // After a timeout the SIGKILL was ours, so it is not reported as the program's own end.
  if (!result.timed_out) {
    if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  }
  result.out = ReadWholeFile(launch_.out_path).value_or("");
  result.err = ReadWholeFile(launch_.err_path).value_or("");
  return result;
}

bool ChildProcess::WaitUntilStopped(std::chrono::milliseconds limit) {
  if (pid_ <= 0 || ended_) return false;
  for (;;) {
    int status = 0;
    pid_t seen = ::waitpid(pid_, &status, WNOHANG | WUNTRACED);
    if (seen == pid_ && WIFSTOPPED(status)) return true;
    if (seen == pid_) {
      ended_ = status;
      return false;
    }
    if (std::chrono::steady_clock::now() - started_at_ > limit) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void ChildProcess::Signal(int signal) {
  // Once the child is collected its number may belong to another process, and kill with -1 would
  // signal every process it may reach.
  if (pid_ > 0 && !ended_) ::kill(pid_, signal);
}

std::vector<std::string> EnvironmentWith(
    const std::vector<std::string>& overrides,
    const std::vector<std::string>& removed) {
  auto name_of = [](const std::string& entry) {
    return entry.substr(0, entry.find('='));
  };
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::string name = name_of(entry);
    bool drop = false;
    for (const std::string& r : removed) drop = drop || r == name;
    // An override replaces the inherited entry: with "A=2", an inherited "A=1" is dropped and the
    // result holds a single A.
    for (const std::string& o : overrides) drop = drop || name_of(o) == name;
    if (!drop) env.push_back(entry);
  }
  env.insert(env.end(), overrides.begin(), overrides.end());
  return env;
}

}  // namespace limesifter::testing
