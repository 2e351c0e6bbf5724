// CDownloadThread: a worker that transfers its assigned segment into the download's shared
// output file, one ranged request per run, each run with a CLibcurlTool of its own.
// Runs on its own thread; the controller assigns the segments.
#pragma once

#include "download/download_timings.h"
#include "download/thread.h"

class CurlShare;
namespace platform {
class PositionedFile;
}

class CDownloadThread : public CThread {
 public:
  CDownloadThread(std::mutex* writeMutex, WakeEvent* finished, platform::PositionedFile* output,
                  std::atomic<std::int64_t>* writeErrors, CurlShare* share, const DownloadTimings& timings);
  ~CDownloadThread() override;

 protected:
  // A segment already complete turns finished; otherwise one transfer attempt, after which
  // it is tried whatever the outcome, and waits before the next when it moved nothing.
  int run() override;

 private:
  platform::PositionedFile* output_;
  std::atomic<std::int64_t>* writeErrors_;
  CurlShare* share_;
  DownloadTimings timings_;
};
