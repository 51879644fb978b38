// What the process holds, as far as a DLL that was loaded and freed again
// could have left it behind: TLS slots, handles, threads and heap blocks.
// Looked at before and after many loads, each must stay as it was; the heap
// may grow only by what a control DLL's loads grow it (see CountCycles).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32/windows_api.h"
#include "tests/support/win32_thread.h"
#include "tests/win32/module_under_test.h"
#include "tests/win32/pe_image.h"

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

// The handles the process holds: the handle values that name one, walked
// up from the first until 1,024 in a row name none. (Wine's
// GetProcessHandleCount answers 0, and asking its server for every
// process's handles while others start and end has crashed it.) The next
// free handle value tells less: a load's own transient handles (its file,
// its section) hold the lowest free entries while DllMain runs, so a handle
// that DllMain leaves open lies above them, and the lowest free entry is
// the same again after the unload. A load holds a few handles at a time:
// none it leaves lies beyond such a gap.
inline long HandleCount() {
  long count = 0;
  int free_in_a_row = 0;
  for (std::uintptr_t value = 4; free_in_a_row < 1024; value += 4) {
    DWORD flags = 0;
    if (::GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) {
      ++count;
      free_in_a_row = 0;
    } else {
      ++free_in_a_row;
    }
  }
  return count;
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
  long handle = 0;  // how many the process holds (HandleCount)
  int threads = 0;
  std::int64_t heap = 0;

  static Census Now() {
    return {NextTlsIndex(), HandleCount(), ThreadCount(), HeapBytesInUse()};
  }
};

// Whether a TLS slot was kept since `before`: cheap enough to ask after
// every load, and the process has only 1,088 of them.
inline bool SlotKeptSince(const Census& before) {
  return NextTlsIndex() != before.tls;
}

// "next TLS index 3 -> 3, handles 25 -> 25, threads 1 -> 1, heap bytes in
// use 93010 -> 93010 (+0)", for the test's output.
inline std::string Compare(const Census& before, const Census& after) {
  char line[256];
  std::snprintf(line, sizeof line,
                "next TLS index %lu -> %lu, handles %ld -> %ld, threads %d -> "
                "%d, heap bytes in use %lld -> %lld (%+lld)",
                static_cast<unsigned long>(before.tls),
                static_cast<unsigned long>(after.tls), before.handle,
                after.handle, before.threads, after.threads,
                static_cast<long long>(before.heap),
                static_cast<long long>(after.heap),
                static_cast<long long>(after.heap - before.heap));
  return line;
}

// The heap's noise allowed between two looks at the blocks in use. Measured
// over 2,000 loads, runs and unloads of the module: +55 bytes under Wine 8,
// +0 under Wine 10; a leak of one block per load would add 2,000 times its
// size.
constexpr std::int64_t kHeapNoise = 4 * 1024;

// Adds a failure for whatever `after` holds that `before` did not.
inline void ExpectNothingKept(const Census& before, const Census& after) {
  EXPECT_EQ(after.tls, before.tls) << "TLS slots kept";
  EXPECT_EQ(after.handle, before.handle) << "handles kept";
  EXPECT_EQ(after.threads, before.threads) << "threads left running";
  EXPECT_LE(after.heap - before.heap, kHeapNoise) << "heap kept";
}

// How much the heaps' blocks in use grew over `threads` short threads, one
// after the other, each running `body` and ended before the next starts.
// Stops at the first body that answers false (having added a failure) or a
// thread that cannot be started.
inline std::int64_t HeapGrowthOverThreads(int threads,
                                          const std::function<bool(int)>& body) {
  const std::int64_t before = HeapBytesInUse();
  for (int i = 0; i < threads; ++i) {
    bool went_well = false;
    Win32Thread thread([&] { went_well = body(i); });
    if (!thread.Started()) {
      ADD_FAILURE() << "no thread";
      break;
    }
    thread.Join();
    if (!went_well) break;
  }
  return HeapBytesInUse() - before;
}

// Wine 10's heaps (not Wine 8's) serve a block size of up to 1 KiB from a
// low-fragmentation front end once more than 16 blocks of that size are in
// use at once, or more than 2,048 have been made: from then on such blocks
// come from groups of 31 that the heap keeps when they are empty and that
// HeapWalk shows as one block in use. A size that passes the 2,048 during a
// count adds a group that looks kept. Holding 32 blocks of every size of a
// heap at once switches the front end on for all of them (and leaves one
// empty group each), so that the groups the cycles need are made during the
// warm-up; a block the cycles keep still fills a group, and every 31 of them
// a new one. Once a heap is enough: a size stays switched on.
inline void SwitchOnHeapFrontEnds() {
  static std::vector<HANDLE> done;
  HANDLE heaps[64];
  const DWORD count = ::GetProcessHeaps(64, heaps);
  for (DWORD i = 0; i < count && i < 64; ++i) {
    if (std::find(done.begin(), done.end(), heaps[i]) != done.end()) continue;
    done.push_back(heaps[i]);
    // The largest block of each size class: the classes are 16 bytes wide
    // up to 512 bytes, 32 bytes above; a block has 8 bytes of header.
    for (std::size_t block = 16; block <= 1024;
         block += block < 512 ? 16 : 32) {
      void* blocks[32];
      for (void*& b : blocks) b = ::HeapAlloc(heaps[i], 0, block - 8);
      for (void* b : blocks) ::HeapFree(heaps[i], 0, b);
    }
  }
}

// What a run of cycles kept: the census before the first counted cycle and
// after the last, and how many were counted.
struct CensusCount {
  int cycles = 0;
  Census before;
  Census after;

  std::int64_t heap_growth() const { return after.heap - before.heap; }
};

// The heap that `tested` kept beyond what `controlled` kept: a control that
// gave memory back makes no room for the DLL under test.
inline std::int64_t HeapBeyondControl(const CensusCount& tested,
                                      const CensusCount& controlled) {
  return tested.heap_growth() -
         std::max<std::int64_t>(controlled.heap_growth(), 0);
}

// `warm_up` cycles, then up to `cycles` counted ones: `cycle(n)` is called
// with n = 0 during the warm-up and n = 1, 2, ... for the counted ones. It
// stops at a failure, and at the first cycle that keeps a TLS slot, long
// before the slots run out (the process would be ended then).
template <typename Cycle>
CensusCount CountCycles(int warm_up, int cycles, Cycle cycle) {
  using ::testing::Test;
  SwitchOnHeapFrontEnds();
  CensusCount count;
  for (int i = 0; i < warm_up && !Test::HasFailure(); ++i) cycle(0);
  if (Test::HasFailure()) return count;
  count.before = Census::Now();
  EXPECT_NE(count.before.tls, TLS_OUT_OF_INDEXES);
  EXPECT_GT(count.before.handle, 0);
  EXPECT_GT(count.before.threads, 0);
  EXPECT_GT(count.before.heap, 0);
  while (count.cycles < cycles && !Test::HasFailure()) {
    cycle(++count.cycles);
    if (SlotKeptSince(count.before)) break;
  }
  count.after = Census::Now();
  return count;
}

// Adds a failure unless `control` imports just what `tested` imports: the
// same functions, by name or ordinal, of the same DLLs.
inline void ExpectSameImports(const std::string& tested,
                              const std::string& control) {
  using Imports =
      std::map<std::string,
               std::pair<std::vector<std::string>, std::vector<std::uint32_t>>>;
  auto read = [](const std::string& path) -> std::optional<Imports> {
    std::string error;
    const std::optional<PeImage> image = PeImage::Read(path, &error);
    if (!image) {
      ADD_FAILURE() << error;
      return std::nullopt;
    }
    Imports imports;
    for (PeImport& import : image->Imports()) {
      for (char& c : import.dll) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      }
      auto& [names, ordinals] = imports[import.dll];
      names.insert(names.end(), import.names.begin(), import.names.end());
      ordinals.insert(ordinals.end(), import.ordinals.begin(),
                      import.ordinals.end());
      std::sort(names.begin(), names.end());
      std::sort(ordinals.begin(), ordinals.end());
    }
    return imports;
  };
  const std::optional<Imports> expected = read(tested);
  const std::optional<Imports> got = read(control);
  if (!expected || !got) return;
  EXPECT_FALSE(expected->empty()) << tested << " imports nothing";
  for (const auto& [dll, functions] : *expected) {
    const auto found = got->find(dll);
    if (found == got->end()) {
      ADD_FAILURE() << control << " does not import " << dll;
      continue;
    }
    EXPECT_EQ(found->second.first, functions.first)
        << "the functions " << control << " imports from " << dll << " by name";
    EXPECT_EQ(found->second.second, functions.second)
        << "the functions " << control << " imports from " << dll
        << " by ordinal";
  }
  for (const auto& [dll, functions] : *got) {
    EXPECT_NE(expected->count(dll), 0u)
        << control << " imports " << dll << ", which " << tested << " does not";
  }
}

// A control's cycle: a load, the call of ControlBoundImports (how many of
// its imports were bound) and the unload.
inline void CycleControl(const std::string& control) {
  LoadedModule loaded(control);
  ASSERT_NE(loaded.get(), nullptr) << control;
  auto bound = loaded.Find<int (*)()>("ControlBoundImports");
  ASSERT_NE(bound, nullptr) << control;
  EXPECT_GT(bound(), 0) << control;
}

// What the DLL under test kept, set against its control: a DLL built the
// same way, with the same runtime pieces and the same imports, and none of
// the code under test, loaded and freed as many times in the same process
// after it. What the control's loads add to the heap is Wine's and is
// allowed; anything more, and any slot, handle or thread, is the DLL's.
// The line for the test's output names both, e.g. "LimeSifter.dll: next
// TLS index 3 -> 3, ... (+0); control CtrlSifter.dll: ... (+0); heap beyond
// the control's: +0 (allowed: 4096)".
inline std::string CompareWithControl(const char* subject,
                                      const CensusCount& tested,
                                      const char* control,
                                      const CensusCount& controlled) {
  char beyond[128];
  std::snprintf(beyond, sizeof beyond,
                "; heap beyond the control's: %+lld (allowed: %lld)",
                static_cast<long long>(HeapBeyondControl(tested, controlled)),
                static_cast<long long>(kHeapNoise));
  return std::string(subject) + ": " + Compare(tested.before, tested.after) +
         "; control " + control + ": " +
         Compare(controlled.before, controlled.after) + beyond;
}

// Adds a failure for whatever the DLL under test kept beyond its control,
// or either of them kept of slots, handles and threads; both must have
// counted `cycles` cycles.
inline void ExpectNothingKeptBeyondControl(int cycles,
                                           const CensusCount& tested,
                                           const CensusCount& controlled) {
  EXPECT_EQ(tested.cycles, cycles) << "the DLL under test";
  EXPECT_EQ(controlled.cycles, cycles) << "the control";
  for (const CensusCount* count : {&tested, &controlled}) {
    const char* which = count == &tested ? "the DLL under test" : "the control";
    EXPECT_EQ(count->after.tls, count->before.tls)
        << "TLS slots kept by " << which;
    EXPECT_EQ(count->after.handle, count->before.handle)
        << "handles kept by " << which;
    EXPECT_EQ(count->after.threads, count->before.threads)
        << "threads left running by " << which;
  }
  EXPECT_LE(HeapBeyondControl(tested, controlled), kHeapNoise)
      << "heap kept beyond the control's";
}

}  // namespace limesifter::testing
