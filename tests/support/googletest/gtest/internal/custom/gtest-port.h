// GoogleTest's customisation point, for the Windows build only (its folder
// is put before GoogleTest's own): the C++ library of MinGW's win32 thread
// model has no std::mutex or std::condition_variable, which GoogleTest's
// Notification is made of. This one is an event of Windows' own
// (win32_notification.cpp); GoogleTest's other locks are Windows' already.
#pragma once

#define GTEST_HAS_NOTIFICATION_ 1

namespace testing {
namespace internal {

class Notification {
 public:
  Notification();
  ~Notification();
  Notification(const Notification&) = delete;
  Notification& operator=(const Notification&) = delete;

  void Notify();
  void WaitForNotification();

 private:
  void* event_;  // a manual-reset event
};

}  // namespace internal
}  // namespace testing
