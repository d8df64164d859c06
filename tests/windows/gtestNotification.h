#ifndef TESTS_WINDOWS_GTESTNOTIFICATION_H
#define TESTS_WINDOWS_GTESTNOTIFICATION_H

// GoogleTest's Notification for a mingw-w64 build with the win32 thread
// model, which has no std::mutex or std::condition_variable for the one
// GoogleTest defines. GoogleTest takes this one instead (it looks for
// GTEST_HAS_NOTIFICATION_), and uses it only to start the threads of its
// ThreadWithParam, which no test here makes; waiting spins.
#include <atomic>

#define GTEST_HAS_NOTIFICATION_ 1

namespace testing {
namespace internal {

class Notification {
 public:
  Notification() = default;
  Notification(const Notification&) = delete;
  Notification& operator=(const Notification&) = delete;

  void Notify() { notified.store(true); }
  void WaitForNotification() {
    while (!notified.load()) {
    }
  }

 private:
  std::atomic<bool> notified{false};
};

}  // namespace internal
}  // namespace testing

#endif
