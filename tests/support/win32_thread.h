// A function run on a thread of its own, joined when the object goes: what
// std::thread would do, which the C++ library of the Windows build (MinGW's
// win32 thread model) lacks.
#pragma once

#include <functional>
#include <utility>

#include "platform/win32/windows_api.h"

namespace limesifter::testing {

class Win32Thread {
 public:
  explicit Win32Thread(std::function<void()> body) : body_(std::move(body)) {
    thread_ = ::CreateThread(nullptr, 0, Start, this, 0, nullptr);
  }
  ~Win32Thread() { Join(); }
  Win32Thread(const Win32Thread&) = delete;
  Win32Thread& operator=(const Win32Thread&) = delete;

  // False when the system would not start it.
  bool Started() const { return thread_ != nullptr; }

  void Join() {
    if (thread_ == nullptr) return;
    ::WaitForSingleObject(thread_, INFINITE);
    ::CloseHandle(thread_);
    thread_ = nullptr;
  }

 private:
  static DWORD WINAPI Start(void* self) {
    static_cast<Win32Thread*>(self)->body_();
    return 0;
  }

  std::function<void()> body_;
  HANDLE thread_ = nullptr;
};

}  // namespace limesifter::testing
