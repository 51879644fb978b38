// The lock that serialises the stand-in library's calls (std::lock_guard
// takes it). Not std::mutex: the C++ library of the Windows build (MinGW's
// win32 thread model) has none. Each platform's standin_call_lock.cpp makes
// its own lock in the object's storage: natively a std::mutex, on Windows a
// slim reader/writer lock, which holds no handle, so that unloading the
// library leaves nothing behind.
#pragma once

#include <cstddef>

namespace limesifter::standin {

class CallLock {
 public:
  CallLock() noexcept;
  ~CallLock();
  CallLock(const CallLock&) = delete;
  CallLock& operator=(const CallLock&) = delete;

  void lock();
  void unlock() noexcept;

  // Room for either platform's lock. (Not alignas(std::max_align_t): the
  // MinGW headers and GCC's disagree on it, and a class's layout with them.)
  static constexpr std::size_t kStorage = 64;
  static constexpr std::size_t kAlignment = 8;

 private:
  alignas(kAlignment) unsigned char storage_[kStorage];
};

}  // namespace limesifter::standin
