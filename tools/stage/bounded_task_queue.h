// The worker pool of one listener: a fixed number of threads and a bounded queue of
// accepted connections. When the queue is full the accepting thread waits, so a flood of
// connections stays in the kernel's backlog instead of in memory.
// enqueue is called by httplib's accept thread; shutdown by httplib when the listener stops.
#pragma once

#include <httplib.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace stage {

class BoundedTaskQueue : public httplib::TaskQueue {
 public:
  BoundedTaskQueue(std::size_t threads, std::size_t maxQueued);
  ~BoundedTaskQueue() override;

  void enqueue(std::function<void()> task) override;
  void shutdown() override;

 private:
  void work();

  const std::size_t maxQueued_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::condition_variable roomFreed_;
  std::deque<std::function<void()>> queued_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace stage
