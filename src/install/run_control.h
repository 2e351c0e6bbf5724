// The life of one installation run's threads: the install thread and the progress threads it
// starts. Stopping a run raises its flag, wakes every wait of its threads, and joins them, so
// that nothing of the run touches the window afterwards. The install thread and its helpers
// wait and test the flag; the window thread starts and stops a run.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace install {

class RunControl {
 public:
  RunControl() = default;
  RunControl(const RunControl&) = delete;
  RunControl& operator=(const RunControl&) = delete;
  // Stops and joins whatever still runs.
  ~RunControl();

  bool stopped() const { return stopped_.load(); }
  // Raised by stop(); for waits that take a flag (the download driver, the installer wait).
  const std::atomic<bool>& stopFlag() const { return stopped_; }

  // Sleeps for `duration` unless the run is stopped first; false when it was stopped.
  bool sleepFor(std::chrono::milliseconds duration);
  // Waits until `ready` answers true (tested whenever notify() is called) or the run is
  // stopped; false when it was stopped.
  bool waitUntil(const std::function<bool()>& ready);
  // Wakes waitUntil() to look again.
  void notify();

  // Starts a thread of this run (nothing once the run is stopped); joined by stop().
  void startThread(std::function<void()> body);
  // Raises the flag, wakes every wait, joins every thread of the run. Not from a thread of
  // the run itself.
  void stop();
  // Threads of the run that have not returned yet.
  int runningThreads() const { return running_.load(); }

 private:
  std::atomic<bool> stopped_{false};
  std::atomic<int> running_{0};
  std::mutex mutex_;
  std::condition_variable wake_;
  std::mutex threadsMutex_;
  std::vector<std::thread> threads_;
};

}  // namespace install
