#include "stage/bounded_task_queue.h"

namespace stage {
namespace {

thread_local BoundedTaskQueue* currentPool = nullptr;

}  // namespace

BoundedTaskQueue::BoundedTaskQueue(std::size_t threads, std::size_t maxQueued) : size_(threads), maxQueued_(maxQueued) {
  std::lock_guard lock(mutex_);
  for (std::size_t i = 0; i < threads; ++i) startWorkerLocked();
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
  std::list<Worker> workers;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  ready_.notify_all();
  roomFreed_.notify_all();
  // Held workers are released by whoever holds them (the stage wakes its stalled responses
  // before stopping its listeners); a stand-in may start meanwhile, so join until none is left.
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      workers.splice(workers.end(), workers_);
    }
    if (workers.empty()) return;
    for (Worker& worker : workers) {
      if (worker.thread.joinable()) worker.thread.join();
    }
    workers.clear();
  }
}

void BoundedTaskQueue::startWorkerLocked() {
  joinFinishedLocked();
  const auto self = workers_.emplace(workers_.end());
  ++live_;
  // The new thread reads `self` only under the mutex, which the caller holds until it is set.
  self->thread = std::thread([this, self] { work(self); });
}

void BoundedTaskQueue::joinFinishedLocked() {
  for (auto worker = workers_.begin(); worker != workers_.end();) {
    if (!worker->finished) {
      ++worker;
      continue;
    }
    // A finished worker only has to return from its function; it needs no lock for that.
    worker->thread.join();
    worker = workers_.erase(worker);
  }
}

void BoundedTaskQueue::work(std::list<Worker>::iterator self) {
  currentPool = this;
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      ready_.wait(lock, [this] { return !queued_.empty() || stopping_ || surplusLocked(); });
      if (queued_.empty() || (surplusLocked() && !stopping_)) {
        // Stopping with nothing queued, or one too many now that a held worker came back.
        --live_;
        self->finished = true;
        return;
      }
      task = std::move(queued_.front());
      queued_.pop_front();
    }
    roomFreed_.notify_one();
    task();
  }
}

BoundedTaskQueue::HeldWorker::HeldWorker() : pool_(currentPool) {
  if (!pool_) return;
  std::lock_guard lock(pool_->mutex_);
  if (pool_->stopping_ || pool_->standIns_ >= kMaxStandIns) return;
  ++pool_->standIns_;
  stoodIn_ = true;
  if (pool_->live_ - pool_->standIns_ < pool_->size_) pool_->startWorkerLocked();
}

BoundedTaskQueue::HeldWorker::~HeldWorker() {
  if (!stoodIn_) return;
  {
    std::lock_guard lock(pool_->mutex_);
    --pool_->standIns_;
  }
  // An idle worker may now be one too many.
  pool_->ready_.notify_all();
}

}  // namespace stage
