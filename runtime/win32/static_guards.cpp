// The guards of function-local statics (__cxa_guard_acquire and the rest),
// in place of libstdc++'s, whose lock is a semaphore made at a DLL's first
// guarded initialisation and never closed: a handle for every load. These
// wait on a slim reader/writer lock and a condition variable of Windows'
// own, which hold nothing to give back.
#include <windows.h>

#include <cstdlib>
#include <cxxabi.h>

namespace {

SRWLOCK g_lock = SRWLOCK_INIT;
CONDITION_VARIABLE g_finished = CONDITION_VARIABLE_INIT;

// The guard's bytes as the Itanium C++ ABI lays them out: the first is
// nonzero once the object is made, and the compiler's code tests only that
// one. Of the others, the second marks an initialisation under way and the
// last four name its thread.
struct GuardBytes {
  volatile unsigned char done;
  unsigned char pending;
  unsigned char unused[2];
  DWORD thread;
};
static_assert(sizeof(GuardBytes) == sizeof(__cxxabiv1::__guard));

GuardBytes* Bytes(__cxxabiv1::__guard* guard) {
  return reinterpret_cast<GuardBytes*>(guard);
}

}  // namespace

namespace __cxxabiv1 {

// 1: the caller makes the object, then releases or aborts; 0: made already.
extern "C" int __cxa_guard_acquire(__guard* guard) {
  GuardBytes* bytes = Bytes(guard);
  if (__atomic_load_n(&bytes->done, __ATOMIC_ACQUIRE)) return 0;
  AcquireSRWLockExclusive(&g_lock);
  while (bytes->pending && !bytes->done) {
    // The object's own initialisation asks for it again: never finishes.
    if (bytes->thread == GetCurrentThreadId()) std::abort();
    SleepConditionVariableSRW(&g_finished, &g_lock, INFINITE, 0);
  }
  const bool made = bytes->done;
  if (!made) {
    bytes->pending = 1;
    bytes->thread = GetCurrentThreadId();
  }
  ReleaseSRWLockExclusive(&g_lock);
  return made ? 0 : 1;
}

extern "C" void __cxa_guard_release(__guard* guard) noexcept {
  GuardBytes* bytes = Bytes(guard);
  AcquireSRWLockExclusive(&g_lock);
  bytes->pending = 0;
  bytes->thread = 0;
  __atomic_store_n(&bytes->done, 1, __ATOMIC_RELEASE);
  ReleaseSRWLockExclusive(&g_lock);
  WakeAllConditionVariable(&g_finished);
}

// The initialisation threw: the next one to come tries again.
extern "C" void __cxa_guard_abort(__guard* guard) noexcept {
  GuardBytes* bytes = Bytes(guard);
  AcquireSRWLockExclusive(&g_lock);
  bytes->pending = 0;
  bytes->thread = 0;
  ReleaseSRWLockExclusive(&g_lock);
  WakeAllConditionVariable(&g_finished);
}

}  // namespace __cxxabiv1
