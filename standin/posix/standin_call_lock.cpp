/*
 * Builds a std::mutex in the lock's own storage_ bytes, forwards lock and unlock to it, and
 * destroys it by hand.
 */
#include "standin/standin_call_lock.h"

#include <mutex>
#include <new>

namespace limesifter::standin {
namespace {

// A mutex too big or too strictly aligned for those bytes stops the build.
static_assert(sizeof(std::mutex) <= CallLock::kStorage &&
              alignof(std::mutex) <= CallLock::kAlignment);

}  // namespace

CallLock::CallLock() noexcept { new (storage_) std::mutex; }

CallLock::~CallLock() {
  std::launder(reinterpret_cast<std::mutex*>(storage_))->~mutex();
}

void CallLock::lock() {
  std::launder(reinterpret_cast<std::mutex*>(storage_))->lock();
}

void CallLock::unlock() noexcept {
  std::launder(reinterpret_cast<std::mutex*>(storage_))->unlock();
}

}  // namespace limesifter::standin
