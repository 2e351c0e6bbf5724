#include "stage/bounded_task_queue.h"

namespace stage {

BoundedTaskQueue::BoundedTaskQueue(std::size_t threads, std::size_t maxQueued) : maxQueued_(maxQueued) {
  threads_.reserve(threads);
  for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
}

BoundedTaskQueue::~BoundedTaskQueue() { shutdown(); }

void BoundedTaskQueue::enqueue(std::function<void()> task) {
  std::unique_lock lock(mutex_);
  roomFreed_.wait(lock, [this] { return queued_.size() < maxQueued_ || stopping_; });
  if (stopping_) {
    // The connection still has to be closed; the listener is going, so this is quick.
    lock.unlock();
    task();
    return;
  }
  queued_.push_back(std::move(task));
  ready_.notify_one();
}

void BoundedTaskQueue::shutdown() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  ready_.notify_all();
  roomFreed_.notify_all();
  for (auto& thread : threads_) {
    if (thread.joinable()) thread.join();
  }
  threads_.clear();
}

void BoundedTaskQueue::work() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      ready_.wait(lock, [this] { return !queued_.empty() || stopping_; });
      if (queued_.empty()) return;
      task = std::move(queued_.front());
      queued_.pop_front();
    }
    roomFreed_.notify_one();
    task();
  }
}

}  // namespace stage
