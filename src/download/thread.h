// CThread: one worker thread that sleeps on its wake event until the controller assigns
// it a task, runs it, and turns idle again. The controller calls assignTask and
// requestExit; the worker's own thread calls run. The state is atomic.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

#include "download/download_task.h"
#include "download/wake_event.h"

enum ThreadState { THREAD_EXIT = 0, THREAD_RUN = 1, THREAD_IDLE = 2 };

class CThread {
 public:
  // The write mutex is the pool's; the finished event is set after every run.
  CThread(std::mutex* writeMutex, WakeEvent* finished);
  CThread(const CThread&) = delete;
  CThread& operator=(const CThread&) = delete;
  virtual ~CThread();

  int start();
  int assignTask(DownloadTask* task);
  // State 0 and a wake-up: the thread ends.
  void requestExit();
  // requestExit, then waits for the thread to end. A derived class calls it in its
  // destructor, so that run never outlives the object.
  void stopAndJoin();
  int state() const { return state_; }

 protected:
  virtual int run() { return 1; }

  DownloadTask* task_ = nullptr;
  std::mutex* writeMutex_;

 private:
  void threadProc();

  std::thread thread_;
  std::atomic<std::int32_t> state_{THREAD_IDLE};
  WakeEvent wake_;
  WakeEvent* finished_;
};
