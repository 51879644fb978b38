#include "host/run_interruption.h"

#include <signal.h>

namespace limesifter::host {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM};

// Reached from the handler: set before the handlers are, read only there.
PluginModule::CancelFunction g_cancel = nullptr;
volatile sig_atomic_t g_first_signal = 0;
struct sigaction g_previous[sizeof kSignals / sizeof kSignals[0]];
bool g_installed = false;

// Async-signal-safe: a store and the library's own lock-free store.
extern "C" void OnInterruption(int signal) {
  if (g_first_signal == 0) g_first_signal = signal;
  g_cancel();
}

}  // namespace

RunInterruption::RunInterruption(const PluginModule& module) {
  g_first_signal = 0;
  g_cancel = module.LibraryCancellation();
  if (g_cancel == nullptr) return;
  struct sigaction action = {};
  action.sa_handler = OnInterruption;
  sigemptyset(&action.sa_mask);
  for (int signal : kSignals) sigaddset(&action.sa_mask, signal);
  // Slow calls go on after the handler; the second signal of a kind finds
  // the default action back.
  action.sa_flags = SA_RESTART | SA_RESETHAND;
  for (std::size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i) {
    sigaction(kSignals[i], &action, &g_previous[i]);
  }
  g_installed = true;
}

RunInterruption::~RunInterruption() {
  if (!g_installed) return;
  for (std::size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i) {
    sigaction(kSignals[i], &g_previous[i], nullptr);
  }
  g_installed = false;
}

int RunInterruption::ExitStatus() const {
  return g_first_signal == 0 ? 0 : 128 + g_first_signal;
}

const char* InterruptedRunStatuses() {
  return "; 130 or 143: interrupted by SIGINT or SIGTERM, after the plug-in "
         "gave up the document under way as after any failure (what it "
         "already wrote stays, as a whole document; nothing temporary is "
         "left)";
}

}  // namespace limesifter::host
