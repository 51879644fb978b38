// The main of the Windows build's test programs: GoogleTest's, and before
// the process ends, every other thread of it seen running.
//
// GoogleTest starts a thread that watches each thread that keeps values of
// its own (the main thread's first trace or failure starts one, often in a
// test's last moment). Wine may crash in its own code (SIGSEGV of the wine
// process, after "[  PASSED  ]") when a process ends while one of its
// threads is still starting, which a loaded machine makes likely enough:
// about one run in 400 of a one-test process, 15 at a time. The context of
// a thread can be read only once it has started, so reading it waits for
// that; on Windows it is at once.
#include <gtest/gtest.h>

#include <windows.h>
#include <tlhelp32.h>

namespace {

void SeeOtherThreadsRunning() {
  HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return;
  const DWORD process = ::GetCurrentProcessId();
  const DWORD self = ::GetCurrentThreadId();
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = ::Thread32First(snapshot, &entry); more;
       more = ::Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID != process || entry.th32ThreadID == self) {
      continue;
    }
    HANDLE thread = ::OpenThread(THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT,
                                 FALSE, entry.th32ThreadID);
    if (thread == nullptr) continue;  // it has ended
    if (::SuspendThread(thread) != static_cast<DWORD>(-1)) {
      CONTEXT context{};
      context.ContextFlags = CONTEXT_CONTROL;
      ::GetThreadContext(thread, &context);
      ::ResumeThread(thread);
    }
    ::CloseHandle(thread);
  }
  ::CloseHandle(snapshot);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  SeeOtherThreadsRunning();
  return result;
}
