// CThreadManager: the pool of workers of one download, idle and busy, with the write
// mutex they share. Only the controller thread calls it.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "download/thread.h"
#include "download/wake_event.h"

class CThreadManager {
 public:
  CThreadManager() = default;
  CThreadManager(const CThreadManager&) = delete;
  CThreadManager& operator=(const CThreadManager&) = delete;
  // Ends and joins every worker.
  virtual ~CThreadManager();

  // Creates and starts count idle workers; returns how many, 0 on failure.
  virtual int createThreads(int count);

  // Busy workers that turned idle go back to the idle list.
  int reclaimIdleThreads();
  // The last idle worker takes the task and turns busy; 0 when none is idle.
  int assignTaskToIdleThread(DownloadTask* task);
  // Ends the threads of the idle workers.
  int stopIdleThreads();
  bool hasBusyThreads() const { return !busyThreads_.empty(); }
  bool hasIdleThreads() const { return !idleThreads_.empty(); }
  std::int32_t idleThreadCount() const { return static_cast<std::int32_t>(idleThreads_.size()); }

  // Set each time a worker finishes a run: the controller waits on it between passes.
  WakeEvent& workFinished() { return workFinished_; }

 protected:
  // Ends and joins every worker, busy or idle.
  void joinAllThreads();

  std::vector<std::unique_ptr<CThread>> idleThreads_;
  std::vector<std::unique_ptr<CThread>> busyThreads_;
  // The original's named mutex "mutex_for_downloadthread"; here a lock of the pool.
  std::mutex writeMutex_;
  WakeEvent workFinished_;
};
