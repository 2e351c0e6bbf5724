// An IWebLog that records every call (with the calling thread) and can hold InitUser or the
// Universal Analytics hit until a test lets them go.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "telemetry/i_web_log.h"

// A gate starts open, so pass() returns at once until a test calls close(). open() releases the
// waiting threads and lets later callers through until the next close().
class Gate {
 public:
  void close() {
    std::lock_guard guard(mutex_);
    open_ = false;
  }
  void open() {
    std::lock_guard guard(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  void pass() {
    std::unique_lock lock(mutex_);
    // The predicate is tested under the lock before waiting, so an open() that came first is not
    // missed and a spurious wakeup goes back to waiting.
    changed_.wait(lock, [this] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = true;
};

class RecordingWebLog final : public IWebLog {
 public:
  struct Call {
    std::string operation;
    std::vector<std::string> arguments;
    std::thread::id thread;
  };

  int InitUser(const char** userGuid, const char** userId) override {
    // The call is recorded before the gate, so a test can see it through waitForCalls("InitUser",
    // 1) while the caller is still held.
    record("InitUser", {});
    initUserGate.pass();
    *userGuid = initUserGuid.c_str();
    *userId = "";
    return 0;
  }
  int QueryTools(const char**, int, int) override { return -1; }
  int QueryDownloader(const char**, int, int, int) override { return -1; }
  int ReportLog(int, const char*, const char*, const char*) override { return -1; }
  int Feedback(int, const char*, const char*, const char*, const char*, const char*) override { return -1; }
  int ReportGaEvent(const char* tid, const char* an, const char* av, const char* ec, const char* ea, const char* el,
                    const char* dims) override {
    // The arguments become std::strings, which outlive the caller's buffers; a null pointer would
    // be undefined behaviour here, so callers must pass text.
    record("ReportGaEvent", {tid, an, av, ec, ea, el, dims});
    universalGate.pass();
    // Read after the gate, so a test may set universalResult while the call is held and then open
    // it.
    return universalResult;
  }
  int SoftDataReport(const char*) override { return 0; }
  int ReportGa4Event(const char* parameters) override {
    record("ReportGa4Event", {parameters});
    return 0;
  }

  std::vector<Call> calls() const {
    std::lock_guard guard(mutex_);
    return calls_;
  }
  std::vector<Call> callsOf(const std::string& operation) const {
    std::vector<Call> matching;
    for (const Call& call : calls())
      if (call.operation == operation) matching.push_back(call);
    return matching;
  }
  bool waitForCalls(const std::string& operation, std::size_t count,
                    std::chrono::milliseconds timeout = std::chrono::seconds(10)) const {
    std::unique_lock lock(mutex_);
    // wait_for gives up mutex_ while it sleeps, which lets record() append; on timeout the result
    // is that of one last count. A count of 0 succeeds at once.
    return added_.wait_for(lock, timeout, [&] {
      std::size_t n = 0;
      for (const Call& call : calls_) n += call.operation == operation;
      return n >= count;
    });
  }

  // InitUser hands out a pointer into this string, so it must not change while a caller still uses
  // that pointer.
  std::string initUserGuid = "0123ABCD-00EF-4ABC-8D01-0203A4B5C6D7";
  int universalResult = 0;
  Gate initUserGate;
  Gate universalGate;

 private:
  void record(std::string operation, std::vector<std::string> arguments) {
    std::lock_guard guard(mutex_);
    calls_.push_back({std::move(operation), std::move(arguments), std::this_thread::get_id()});
    added_.notify_all();
  }

  mutable std::mutex mutex_;
  mutable std::condition_variable added_;
  std::vector<Call> calls_;
};
