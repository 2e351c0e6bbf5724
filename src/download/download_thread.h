// CDownloadThread: a worker that fetches its assigned run of consecutive segments into the
// download's shared output file with one ranged request, crossing segment boundaries as
// the bytes arrive. It keeps one CLibcurlTool for its life, so its connection stays open
// from one run to the next. Runs on its own thread; the controller assigns the runs and
// may cut a run short while the request streams (see TaskRun).
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "download/download_timings.h"
#include "download/task_run.h"
#include "download/thread.h"

class CLibcurlTool;
class CurlShare;
class HostRequestRate;
struct FileVersion;
class TransferErrors;
namespace platform {
class PositionedFile;
}

class CDownloadThread : public CThread {
 public:
  CDownloadThread(std::mutex* writeMutex, WakeEvent* finished, platform::PositionedFile* output,
                  std::atomic<std::int64_t>* writeErrors, const std::atomic<bool>* abort,
                  std::atomic<bool>* rangesIgnored, CurlShare* share, const DownloadTimings& timings);
  ~CDownloadThread() override;

  // Controller: instead of a run, the next wake-up opens a connection to url for the runs to
  // come (see CLibcurlTool::warmConnection); the worker is busy until it is open.
  void setWarmUp(std::string url) {
    warmUpUrl_ = std::move(url);
    warmingUp_ = true;
    hasRun_ = false;
  }
  // Controller: whether the last job given was a run (not a warm-up).
  bool hasRun() const { return hasRun_; }
  // Where the worker's failed requests are logged; before the worker's first run.
  void setTransferErrors(TransferErrors* errors) { errors_ = errors; }
  // What the pool shares with every request, before the worker's first run: the file's
  // version (If-Range), the count of bytes a whole-file stream passed by, the request bound.
  void setShared(FileVersion* version, std::atomic<std::int64_t>* passedBy, HostRequestRate* rate) {
    version_ = version;
    passedBy_ = passedBy;
    rate_ = rate;
  }
  // Controller: the next run, before it wakes the worker with assignTask(first segment).
  void setRun(const std::vector<std::unique_ptr<DownloadTask>>* segments, RunBounds bounds);
  // Controller, under the write mutex: the segments of the run the request has not reached
  // yet, beyond the one it writes; 0 once the request has ended, and for a whole-file run.
  std::int32_t segmentsAhead() const;
  // Controller, under the write mutex: keeps the first half of what is ahead and returns
  // the index of the first segment given up (the tail runs to the old last); -1 when fewer
  // than two segments are left.
  std::int32_t cutRunInHalf();
  // Controller, under the write mutex: the last segment of the run.
  std::int32_t runLast() const { return run_.last; }

 protected:
  // Complete segments at the front turn finished; the rest are fetched with one request,
  // after which the complete ones are finished and the others tried. The request counts
  // on the segment it started at, which waits before the next try when it moved nothing.
  int run() override;

 private:
  void settleRun(std::int32_t requestStart, std::int64_t startPosition, bool requested);

  platform::PositionedFile* output_;
  std::atomic<std::int64_t>* writeErrors_;
  const std::atomic<bool>* abort_;
  std::atomic<bool>* rangesIgnored_;
  CurlShare* share_;
  DownloadTimings timings_;
  TransferErrors* errors_ = nullptr;
  FileVersion* version_ = nullptr;
  std::atomic<std::int64_t>* passedBy_ = nullptr;
  HostRequestRate* rate_ = nullptr;
  std::unique_ptr<CLibcurlTool> tool_;
  TaskRun run_;
  std::string warmUpUrl_;
  std::atomic<bool> warmingUp_{false};
  bool hasRun_ = false;  // the controller's alone
};
