// The worker pool of one listener: a number of threads and a bounded queue of accepted
// connections. When the queue is full the accepting thread waits, so a flood of connections
// stays in the kernel's backlog instead of in memory. A worker held by a stalled response
// (HeldWorker) is stood in for by a new thread, so held connections never take the
// listener's capacity (its control endpoint keeps answering); the pool shrinks back once
// they are released.
// enqueue is called by httplib's accept thread; shutdown by httplib when the listener stops.
#pragma once

#include <httplib.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <thread>

namespace stage {

class BoundedTaskQueue : public httplib::TaskQueue {
 public:
  // Past this many held workers a further held one keeps its place in the pool.
  static constexpr std::size_t kMaxStandIns = 1000;

  BoundedTaskQueue(std::size_t threads, std::size_t maxQueued);
  ~BoundedTaskQueue() override;

  void enqueue(std::function<void()> task) override;
  void shutdown() override;

  // Marks the calling thread, for the object's life, as held by a wait of unknown length.
  // Does nothing on a thread that is not a pool's worker.
  class HeldWorker {
   public:
    HeldWorker();
    ~HeldWorker();
    HeldWorker(const HeldWorker&) = delete;
    HeldWorker& operator=(const HeldWorker&) = delete;

   private:
    BoundedTaskQueue* pool_;
    bool stoodIn_ = false;
  };

 private:
  struct Worker {
    std::thread thread;
    bool finished = false;
  };

  void startWorkerLocked();
  void joinFinishedLocked();
  bool surplusLocked() const { return live_ - standIns_ > size_; }
  void work(std::list<Worker>::iterator self);

  const std::size_t size_;
  const std::size_t maxQueued_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::condition_variable roomFreed_;
  std::deque<std::function<void()>> queued_;
  bool stopping_ = false;
  std::list<Worker> workers_;
  std::size_t live_ = 0;      // workers that have not decided to leave
  std::size_t standIns_ = 0;  // held workers stood in for
};

}  // namespace stage
