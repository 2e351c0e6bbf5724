#include "install/run_control.h"

namespace install {

RunControl::~RunControl() { stop(); }

bool RunControl::sleepFor(std::chrono::milliseconds duration) {
  std::unique_lock lock(mutex_);
  return !wake_.wait_for(lock, duration, [this] { return stopped_.load(); });
}

bool RunControl::waitUntil(const std::function<bool()>& ready) {
  std::unique_lock lock(mutex_);
  wake_.wait(lock, [&] { return stopped_.load() || ready(); });
  return !stopped_.load();
}

void RunControl::notify() {
  { std::lock_guard lock(mutex_); }
  wake_.notify_all();
}

void RunControl::startThread(std::function<void()> body) {
  std::lock_guard lock(threadsMutex_);
  if (stopped_) return;
  ++running_;
  threads_.emplace_back([this, body = std::move(body)] {
    body();
    --running_;
  });
}

void RunControl::stop() {
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
  }
  wake_.notify_all();
  // A thread of the run may start another until it sees the flag: join until none is left.
  for (;;) {
    std::vector<std::thread> threads;
    {
      std::lock_guard lock(threadsMutex_);
      threads.swap(threads_);
    }
    if (threads.empty()) return;
    for (std::thread& thread : threads) {
      if (!thread.joinable()) continue;
      // The last owner may let go of the control on one of its own threads.
      if (thread.get_id() == std::this_thread::get_id()) {
        thread.detach();
      } else {
        thread.join();
      }
    }
  }
}

}  // namespace install
