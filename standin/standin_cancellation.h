// A request to stop the work under way, made from a signal handler: the host
// turns Ctrl-C and SIGTERM into one (natively through xdwapi's
// LimeSifterStandinCancel), so that the plug-in's own failure paths clean up
// instead of the process dying in the middle. From then on the library
// answers every call but DwCloseDocument with kDwCancelled, and a file being
// written (a save, an extraction) is abandoned and removed.
#pragma once

#include <atomic>

#include "core/ports/document_library.h"

namespace limesifter::standin {

// What xdwapi exports natively besides the API's ten functions:
// extern "C" void LimeSifterStandinCancel(void), which requests the process's
// cancellation and may be called from a signal handler.
constexpr const char* kCancelFunctionName = "LimeSifterStandinCancel";

// HRESULT of ERROR_CANCELLED.
constexpr DwResult kDwCancelled = static_cast<DwResult>(0x800704C7u);

class Cancellation {
 public:
  constexpr Cancellation() = default;
  Cancellation(const Cancellation&) = delete;
  Cancellation& operator=(const Cancellation&) = delete;

  // Async-signal-safe: one lock-free store.
  void Request() noexcept { requested_.store(true, std::memory_order_relaxed); }
  bool Requested() const noexcept {
    return requested_.load(std::memory_order_relaxed);
  }

  // Test hook (LIMESIFTER_STANDIN_FAULTS): `signal` is raised in the process
  // when the file being written next has all its bytes, or at Disarm() if no
  // file got that far; 0 plans none.
  void RaiseOnceWritten(int signal) noexcept {
    planned_signal_.store(signal, std::memory_order_relaxed);
  }
  // Raises the planned signal now, if one is still planned.
  void Disarm() noexcept;

  // Where a new file has all its bytes and is about to be kept: raises the
  // planned signal, then answers whether to stop.
  bool StopOnceWritten() noexcept;

 private:
  std::atomic<bool> requested_{false};
  std::atomic<int> planned_signal_{0};
  static_assert(std::atomic<bool>::is_always_lock_free,
                "a signal handler may set it");
};

// The one the exported functions of xdwapi answer to. Constant-initialized,
// so that a signal handler may reach it at any moment.
Cancellation& ProcessCancellation() noexcept;

}  // namespace limesifter::standin
