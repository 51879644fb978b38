// Each thread's exception state (__cxa_get_globals), in place of
// libstdc++'s, which keeps it in emulated TLS: libgcc's emutls takes a TLS
// slot and makes a semaphore at a DLL's first exception and gives back
// neither when the DLL is unloaded, so that every load of a DLL that once
// threw costs the process one of its 1,088 slots. Here each thread's state
// is a block on the process heap, found through one TLS slot of the DLL's
// own. A thread's block goes when the thread ends (a TLS callback of the
// DLL's, which the loader calls unless the DLL turned off its thread
// notifications), so that a host that runs each command on a new thread
// does not grow; the last of the DLL's static objects to go gives back the
// slot and the blocks of the threads still running.
#include <windows.h>

#include <cstdlib>
#include <cxxabi.h>

namespace __cxxabiv1 {

// The Itanium C++ ABI's layout (no ARM unwinder here).
struct __cxa_eh_globals {
  void* caughtExceptions;
  unsigned int uncaughtExceptions;
};

}  // namespace __cxxabiv1

namespace {

struct ThreadState {
  __cxxabiv1::__cxa_eh_globals globals;  // first: zero for a new thread
  ThreadState* previous;                 // every thread's, for the unload
  ThreadState* next;
};

SRWLOCK g_lock = SRWLOCK_INIT;
DWORD g_slot = TLS_OUT_OF_INDEXES;  // taken at the first exception
ThreadState* g_states = nullptr;

DWORD Slot() {
  AcquireSRWLockExclusive(&g_lock);
  if (g_slot == TLS_OUT_OF_INDEXES) g_slot = TlsAlloc();
  const DWORD slot = g_slot;
  ReleaseSRWLockExclusive(&g_lock);
  return slot;
}

// The calling thread's state, made on its first exception. Without memory
// for its few bytes there is no way to go on, as with libgcc's emutls.
ThreadState* ThisThread() {
  // The runtime asks in the middle of throwing and catching: the caller's
  // last error stays as it was.
  const DWORD last_error = GetLastError();
  const DWORD slot = Slot();
  if (slot == TLS_OUT_OF_INDEXES) std::abort();
  auto* state = static_cast<ThreadState*>(TlsGetValue(slot));
  if (state == nullptr) {
    state = static_cast<ThreadState*>(
        HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(ThreadState)));
    if (state == nullptr || !TlsSetValue(slot, state)) std::abort();
    AcquireSRWLockExclusive(&g_lock);
    state->next = g_states;
    if (g_states != nullptr) g_states->previous = state;
    g_states = state;
    ReleaseSRWLockExclusive(&g_lock);
  }
  SetLastError(last_error);
  return state;
}

// The ending thread's block, if it has one. (The loader calls this under its
// lock, as it does the unload: the two never meet.)
void NTAPI ReleaseEndingThread(PVOID, DWORD reason, PVOID) {
  if (reason != DLL_THREAD_DETACH) return;
  AcquireSRWLockExclusive(&g_lock);
  if (g_slot != TLS_OUT_OF_INDEXES) {
    if (auto* state = static_cast<ThreadState*>(TlsGetValue(g_slot))) {
      if (state->previous != nullptr) {
        state->previous->next = state->next;
      } else {
        g_states = state->next;
      }
      if (state->next != nullptr) state->next->previous = state->previous;
      TlsSetValue(g_slot, nullptr);
      HeapFree(GetProcessHeap(), 0, state);
    }
  }
  ReleaseSRWLockExclusive(&g_lock);
}

// Among the TLS callbacks of the image's TLS directory, which the C
// runtime's start-up files lay out from the .CRT$XL* sections.
__attribute__((section(".CRT$XLF"), used))
PIMAGE_TLS_CALLBACK g_thread_end_callback = ReleaseEndingThread;

// Made before, and so gone after, every other static object of the DLL
// that could throw while it goes.
struct ExceptionStateRelease {
  ~ExceptionStateRelease() {
    AcquireSRWLockExclusive(&g_lock);
    while (g_states != nullptr) {
      ThreadState* next = g_states->next;
      HeapFree(GetProcessHeap(), 0, g_states);
      g_states = next;
    }
    if (g_slot != TLS_OUT_OF_INDEXES) TlsFree(g_slot);
    g_slot = TLS_OUT_OF_INDEXES;
    ReleaseSRWLockExclusive(&g_lock);
  }
};
__attribute__((init_priority(101))) ExceptionStateRelease g_release;

}  // namespace

namespace __cxxabiv1 {

extern "C" __cxa_eh_globals* __cxa_get_globals() noexcept {
  return &ThisThread()->globals;
}

extern "C" __cxa_eh_globals* __cxa_get_globals_fast() noexcept {
  return &ThisThread()->globals;
}

}  // namespace __cxxabiv1
