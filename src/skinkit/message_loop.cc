#include "skinkit/message_loop.h"

namespace skinkit {

bool MessageLoop::hasTasks() {
  std::lock_guard lock(tasksMutex_);
  return !tasks_.empty();
}

bool MessageLoop::runOneTask() {
  std::function<void()> task;
  {
    std::lock_guard lock(tasksMutex_);
    if (tasks_.empty()) return false;
    task = std::move(tasks_.front());
    tasks_.pop_front();
  }
  task();
  return true;
}

// Closures left unrun are destroyed outside the lock: a dropped invoke() releases its waiter.
void MessageLoop::dropTasks() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(tasksMutex_);
    dropped.swap(tasks_);
  }
  dropped.clear();
}

void MessageLoop::run() {
  runUntil([] { return false; });
}

}  // namespace skinkit
