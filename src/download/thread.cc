/*
 * Runs a worker's loop of waiting on its wake event, doing one run and announcing the end to the
 * controller.
 */
#include "download/thread.h"

CThread::CThread(std::mutex* writeMutex, WakeEvent* finished) : writeMutex_(writeMutex), finished_(finished) {}

CThread::~CThread() { stopAndJoin(); }

int CThread::start() {
  thread_ = std::thread(&CThread::threadProc, this);
  return 1;
}

int CThread::assignTask(DownloadTask* task) {
  // Stored before the state: a worker that loads THREAD_RUN then also sees this task.
  task_ = task;
  state_ = THREAD_RUN;
  wake_.set();
  return 1;
}

void CThread::requestExit() {
  state_ = THREAD_EXIT;
  wake_.set();
}

void CThread::stopAndJoin() {
  if (!thread_.joinable()) return;
  requestExit();
  thread_.join();
}

void CThread::threadProc() {
  for (;;) {
    switch (state_.load()) {
      case THREAD_IDLE:
        wake_.wait();
        break;
      case THREAD_EXIT:
        return;
      case THREAD_RUN:
        run();
        // Only a run turns the worker idle; an exit asked for meanwhile stands.
        {
          std::int32_t running = THREAD_RUN;
          state_.compare_exchange_strong(running, THREAD_IDLE);
        }
        // Set after the state turns idle, so a controller woken by it can reclaim this worker at
        // once.
        if (finished_ != nullptr) finished_->set();
        break;
      default:
        break;
    }
  }
}
