// What the process holds, as far as a DLL that was loaded and freed again
// could have left it behind: TLS slots, handles, threads and heap blocks.
// Looked at before and after many loads, each must stay as it was.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/win32/windows_api.h"

// After <windows.h>, which it needs.
#include <tlhelp32.h>

namespace limesifter::testing {

// The next free TLS index: a slot that a load takes and its unload does not
// give back moves it up by one.
inline DWORD NextTlsIndex() {
  const DWORD index = ::TlsAlloc();
  if (index != TLS_OUT_OF_INDEXES) ::TlsFree(index);
  return index;
}

// The next free handle value: Wine hands out the lowest free entry of the
// process's table, so a handle left open by each load moves it up. (Wine's
// GetProcessHandleCount answers 0.)
inline std::uintptr_t NextHandle() {
  HANDLE event = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (event == nullptr) return 0;
  ::CloseHandle(event);
  return reinterpret_cast<std::uintptr_t>(event);
}

inline int ThreadCount() {
  HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return -1;
  int count = 0;
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = ::Thread32First(snapshot, &entry); more;
       more = ::Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID == ::GetCurrentProcessId()) ++count;
  }
  ::CloseHandle(snapshot);
  return count;
}

// The bytes of the blocks in use in every heap of the process: msvcrt.dll,
// which every load shares, allocates from one of them. (Wine answers 0 for
// the private bytes of GetProcessMemoryInfo.)
inline std::int64_t HeapBytesInUse() {
  std::vector<HANDLE> heaps(64);
  DWORD count =
      ::GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data());
  if (count > heaps.size()) {
    heaps.resize(count);
    count = ::GetProcessHeaps(count, heaps.data());
  }
  std::int64_t bytes = 0;
  for (DWORD i = 0; i < count && i < heaps.size(); ++i) {
    if (!::HeapLock(heaps[i])) continue;
    PROCESS_HEAP_ENTRY entry{};
    while (::HeapWalk(heaps[i], &entry)) {
      if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) bytes += entry.cbData;
    }
    ::HeapUnlock(heaps[i]);
  }
  return bytes;
}

struct Census {
  DWORD tls = 0;
  std::uintptr_t handle = 0;
  int threads = 0;
  std::int64_t heap = 0;

  static Census Now() {
    return {NextTlsIndex(), NextHandle(), ThreadCount(), HeapBytesInUse()};
  }
};

// Whether a TLS slot or a handle was kept since `before`: cheap enough to
// ask after every load.
inline bool SlotOrHandleKeptSince(const Census& before) {
  return NextTlsIndex() != before.tls || NextHandle() != before.handle;
}

// "next TLS index 3 -> 3, next handle 0x64 -> 0x64, threads 1 -> 1, heap
// bytes in use 93010 -> 93010 (+0)", for the test's output.
inline std::string Compare(const Census& before, const Census& after) {
  char line[256];
  std::snprintf(line, sizeof line,
                "next TLS index %lu -> %lu, next handle %#lx -> %#lx, threads "
                "%d -> %d, heap bytes in use %lld -> %lld (%+lld)",
                static_cast<unsigned long>(before.tls),
                static_cast<unsigned long>(after.tls),
                static_cast<unsigned long>(before.handle),
                static_cast<unsigned long>(after.handle), before.threads,
                after.threads, static_cast<long long>(before.heap),
                static_cast<long long>(after.heap),
                static_cast<long long>(after.heap - before.heap));
  return line;
}

// The heap's noise allowed between two looks at the blocks in use. Measured
// under Wine over 2,000 loads, runs and unloads of the module: +0 bytes;
// a leak of one block per load would add 2,000 times its size.
constexpr std::int64_t kHeapNoise = 4 * 1024;

// Adds a failure for whatever `after` holds that `before` did not.
inline void ExpectNothingKept(const Census& before, const Census& after) {
  EXPECT_EQ(after.tls, before.tls) << "TLS slots kept";
  EXPECT_EQ(after.handle, before.handle) << "handles kept";
  EXPECT_EQ(after.threads, before.threads) << "threads left running";
  EXPECT_LE(after.heap - before.heap, kHeapNoise) << "heap kept";
}

}  // namespace limesifter::testing
