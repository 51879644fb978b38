#include "host/run_interruption.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "host/posix/run_temporaries.h"

namespace limesifter::host {
namespace {

// Every signal whose default action ends the process, but SIGPIPE, which
// the host ignores, and those that tell of a fault of the process itself
// (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT): after them
// there is no going on to a cleanup. The real-time signals are added as the
// C library numbers them.
constexpr int kEndingSignals[] = {
    SIGHUP,  SIGINT,  SIGQUIT,   SIGUSR1, SIGUSR2, SIGALRM, SIGTERM,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
    SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,
#ifdef SIGPWR
    SIGPWR,
#endif
};

// Reached from the handler: set before the handlers are, read only there.
PluginModule::CancelFunction g_cancel = nullptr;
std::atomic<int> g_first_signal{0};
static_assert(std::atomic<int>::is_always_lock_free, "the handler sets it");
struct sigaction g_previous[NSIG];
bool g_taken[NSIG];

template <typename Each>
void ForEachEndingSignal(Each each) {
  for (int signal : kEndingSignals) each(signal);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) each(signal);
}

// Async-signal-safe: lock-free stores, system calls.
extern "C" void OnEndingSignal(int signal) {
  const int saved_errno = errno;
  int none = 0;
  if (g_first_signal.compare_exchange_strong(none, signal)) {
    g_cancel();
    errno = saved_errno;
    return;
  }
  // A second one ends the host at once, by that signal, as the sender
  // expects; what the run has on disk for a while goes first. Every signal
  // is blocked in here, this one included until it is raised again.
  RemoveRunTemporaries();
  struct sigaction fallback = {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
  raise(signal);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  _exit(128 + signal);
}

}  // namespace

RunInterruption::RunInterruption(const PluginModule& module) {
  g_first_signal.store(0);
  g_cancel = module.LibraryCancellation();
  if (g_cancel == nullptr) return;
  struct sigaction action = {};
  action.sa_handler = OnEndingSignal;
  sigfillset(&action.sa_mask);
  // Slow calls go on after the handler.
  action.sa_flags = SA_RESTART;
  ForEachEndingSignal([&](int signal) {
    // A signal ignored from the start (nohup) stays ignored.
    struct sigaction current;
    if (sigaction(signal, nullptr, &current) != 0 ||
        (!(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_IGN)) {
      return;
    }
    g_taken[signal] = sigaction(signal, &action, &g_previous[signal]) == 0;
  });
}

RunInterruption::~RunInterruption() {
  ForEachEndingSignal([](int signal) {
    if (!g_taken[signal]) return;
    sigaction(signal, &g_previous[signal], nullptr);
    g_taken[signal] = false;
  });
}

int RunInterruption::ExitStatus() const {
  const int signal = g_first_signal.load();
  return signal == 0 ? 0 : 128 + signal;
}

const char* InterruptedRunStatuses() {
  return "; 128 plus the number of a signal that ends a process (129 SIGHUP, "
         "130 SIGINT, 143 SIGTERM, ...): interrupted by it, after the plug-in "
         "gave up the document under way as after any failure (what it "
         "already wrote stays, as a whole document; nothing temporary is "
         "left). A second signal ends the host at once, by that signal, "
         "nothing temporary left either. A signal ignored when the host "
         "started stays ignored, as SIGPIPE always is; the signals of a "
         "fault of the host itself (SIGSEGV, SIGABRT, ...) do what they "
         "always do";
}

}  // namespace limesifter::host
