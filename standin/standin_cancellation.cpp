/*
 * Keeps the process's one cancellation and raises a planned signal at most once, since the
 * exchange clears it first.
 */
#include "standin/standin_cancellation.h"

#include <csignal>

namespace limesifter::standin {
namespace {

Cancellation g_process_cancellation;

}  // namespace

void Cancellation::Disarm() noexcept {
  int signal = planned_signal_.exchange(0, std::memory_order_relaxed);
  if (signal != 0) std::raise(signal);
}

bool Cancellation::StopOnceWritten() noexcept {
  // Raise first, so that a handler's Request() is seen below.
  Disarm();
  return Requested();
}

Cancellation& ProcessCancellation() noexcept { return g_process_cancellation; }

}  // namespace limesifter::standin
