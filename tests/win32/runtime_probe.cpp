// runtime_probe.dll: a DLL built as the module and xdwapi.dll are, with the
// runtime's pieces of runtime/win32, whose exports make it throw and catch in
// the ways that use those pieces: the exception state of each thread, the
// frame table and the emergency pool; and make a static whose first making
// throws. Each export answers what it saw, for the test to check.
#include <windows.h>

#include <cstddef>
#include <exception>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#define PROBE_EXPORT extern "C" __declspec(dllexport)

namespace {

struct Deep : std::runtime_error {
  explicit Deep(int level)
      : std::runtime_error("deep " + std::to_string(level)), level(level) {}
  int level;
};

// Throws from `depth` frames down, each frame with an object to destroy.
int Descend(int depth, int* destroyed) {
  struct Counted {
    int* count;
    ~Counted() { ++*count; }
  } counted{destroyed};
  if (depth == 0) throw Deep(42);
  return Descend(depth - 1, destroyed) + 1;
}

// What std::uncaught_exceptions() says in a destructor run by the unwinding.
struct Witness {
  int* seen;
  ~Witness() { *seen = std::uncaught_exceptions(); }
};

}  // namespace

// The level of the exception caught by its base class after `depth` frames
// and, in *destroyed, how many of their objects were destroyed.
PROBE_EXPORT int ThrowThroughFrames(int depth, int* destroyed) {
  *destroyed = 0;
  try {
    Descend(depth, destroyed);
  } catch (const std::runtime_error& e) {
    return dynamic_cast<const Deep&>(e).level;
  }
  return -1;
}

// 1 during unwinding, 0 afterwards: 10 + 0 when both hold.
PROBE_EXPORT int UncaughtCount() {
  int during = -1;
  try {
    Witness witness{&during};
    throw std::logic_error("x");
  } catch (const std::logic_error&) {
  }
  return during * 10 + std::uncaught_exceptions();
}

// An exception thrown and caught within a handler, then the first one
// rethrown from a stored pointer: 3 when each was caught where it belongs.
PROBE_EXPORT int NestedAndRethrown() {
  int caught = 0;
  std::exception_ptr first;
  try {
    throw std::out_of_range("first");
  } catch (...) {
    first = std::current_exception();
    try {
      throw std::length_error("second");
    } catch (const std::length_error&) {
      ++caught;
    }
    try {
      throw;
    } catch (const std::out_of_range&) {
      ++caught;
    }
  }
  try {
    std::rethrow_exception(first);
  } catch (const std::out_of_range& e) {
    if (std::string(e.what()) == "first") ++caught;
  }
  return caught;
}

// 1 when an allocation that cannot be met throws std::bad_alloc.
PROBE_EXPORT int OutOfMemoryIsCaught() {
  try {
    std::vector<char> huge(static_cast<std::size_t>(-1) / 2);
    return huge.empty() ? -1 : -2;
  } catch (const std::bad_alloc&) {
    return 1;
  }
}

// What a short thread of a host does with the DLL: one exception thrown and
// caught (1), or the same call without one (0).
PROBE_EXPORT int CatchOne(int thrown) {
  try {
    if (thrown) throw std::runtime_error("once");
    return 0;
  } catch (const std::runtime_error&) {
    return 1;
  }
}

namespace {

int g_attempts = 0;

struct FailsOnce {
  FailsOnce() {
    if (++g_attempts == 1) throw std::runtime_error("first attempt");
  }
};

struct ThreadWork {
  int rounds;
  int failures = 0;
};

DWORD WINAPI ThrowAndCatchOften(void* param) {
  auto* work = static_cast<ThreadWork*>(param);
  for (int i = 0; i < work->rounds; ++i) {
    int destroyed = 0;
    if (ThrowThroughFrames(i % 8, &destroyed) != 42 ||
        destroyed != i % 8 + 1 || std::uncaught_exceptions() != 0) {
      ++work->failures;
    }
  }
  return 0;
}

}  // namespace

// `threads` threads that throw and catch `rounds` times each, all at the
// same time: the failures seen.
PROBE_EXPORT int ThreadsAtOnce(int threads, int rounds) {
  std::vector<ThreadWork> work(threads, ThreadWork{rounds});
  std::vector<HANDLE> handles;
  for (ThreadWork& w : work) {
    HANDLE thread = CreateThread(nullptr, 0, ThrowAndCatchOften, &w, 0, nullptr);
    if (thread != nullptr) handles.push_back(thread);
  }
  int failures = threads - static_cast<int>(handles.size());
  for (HANDLE thread : handles) {
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
  }
  for (const ThreadWork& w : work) failures += w.failures;
  return failures;
}

// A static whose first making throws is made on the next call: the
// attempts it took (2).
PROBE_EXPORT int StaticMadeAfterAFailure() {
  for (int call = 0; call < 2; ++call) {
    try {
      static FailsOnce made;
      return g_attempts;
    } catch (const std::runtime_error&) {
    }
  }
  return -1;
}
