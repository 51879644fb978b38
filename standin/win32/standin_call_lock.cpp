/*
 * Builds a slim reader/writer lock in CallLock's own bytes and takes it in exclusive mode only.
 */
#include "standin/standin_call_lock.h"

#include <windows.h>

#include <new>

namespace limesifter::standin {
namespace {

// Placement new in the constructor checks neither size nor alignment.
static_assert(sizeof(SRWLOCK) <= CallLock::kStorage &&
              alignof(SRWLOCK) <= CallLock::kAlignment);

// Valid only once the constructor has built the lock there.
SRWLOCK* Native(unsigned char* storage) {
  return std::launder(reinterpret_cast<SRWLOCK*>(storage));
}

}  // namespace

CallLock::CallLock() noexcept { ::InitializeSRWLock(new (storage_) SRWLOCK); }

// A slim reader/writer lock has nothing to release.
CallLock::~CallLock() = default;

// Not recursive: a second call on the owning thread deadlocks.
void CallLock::lock() { ::AcquireSRWLockExclusive(Native(storage_)); }

void CallLock::unlock() noexcept { ::ReleaseSRWLockExclusive(Native(storage_)); }

}  // namespace limesifter::standin
