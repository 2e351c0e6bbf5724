// An auto-reset event: set() wakes one wait, or the next one if nobody waits yet; a wait
// consumes the signal. Any thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

class WakeEvent {
 public:
  void set() {
    {
      std::lock_guard lock(mutex_);
      signalled_ = true;
    }
    condition_.notify_one();
  }

  void wait() {
    std::unique_lock lock(mutex_);
    condition_.wait(lock, [this] { return signalled_; });
    signalled_ = false;
  }

  // True when signalled, false when the time ran out.
  bool waitFor(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    const bool signalled = condition_.wait_for(lock, limit, [this] { return signalled_; });
    signalled_ = false;
    return signalled;
  }

 private:
  std::mutex mutex_;
  std::condition_variable condition_;
  bool signalled_ = false;
};
