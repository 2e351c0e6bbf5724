/*
 * Keeps each worker in one of two owning lists and moves it between them. A worker counts as busy
 * from its assignment until reclaimIdleThreads finds its state idle, even if its run ended
 * earlier.
 */
#include "download/thread_manager.h"

CThreadManager::~CThreadManager() { joinAllThreads(); }

void CThreadManager::joinAllThreads() {
  // An exit request is seen only between runs, so each join lasts until that worker's present run
  // returns.
  for (auto& worker : busyThreads_) worker->stopAndJoin();
  for (auto& worker : idleThreads_) worker->stopAndJoin();
}

int CThreadManager::createThreads(int count) {
  for (int i = 0; i < count; ++i) {
    auto worker = std::make_unique<CThread>(&writeMutex_, &workFinished_);
    worker->start();
    idleThreads_.push_back(std::move(worker));
  }
  return count;
}

int CThreadManager::reclaimIdleThreads() {
  std::vector<std::unique_ptr<CThread>> stillBusy;
  for (auto& worker : busyThreads_) {
    if (worker->state() == THREAD_IDLE) idleThreads_.push_back(std::move(worker));
    else stillBusy.push_back(std::move(worker));
  }
  busyThreads_.swap(stillBusy);
  return 1;
}

int CThreadManager::assignTaskToIdleThread(DownloadTask* task) {
  if (idleThreads_.empty()) return 0;
  std::unique_ptr<CThread> worker = std::move(idleThreads_.back());
  idleThreads_.pop_back();
  worker->assignTask(task);
  busyThreads_.push_back(std::move(worker));
  return 1;
}

int CThreadManager::stopIdleThreads() {
  // Not joined here: the workers stay listed until joinAllThreads.
  for (auto& worker : idleThreads_) worker->requestExit();
  return 1;
}
