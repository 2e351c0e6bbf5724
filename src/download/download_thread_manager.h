// CDownloadThreadManager: the pool of download workers and the output file they share.
// The file is opened by createThreads and closed when the pool goes. Controller thread only.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "download/download_timings.h"
#include "download/thread_manager.h"
#include "platform/positioned_file.h"

class CurlShare;

class CDownloadThreadManager : public CThreadManager {
 public:
  CDownloadThreadManager(std::string outputPath, CurlShare* share, const DownloadTimings& timings);
  ~CDownloadThreadManager() override;

  // Opens the output file (an existing one keeps its bytes), then creates count workers.
  // 0 when the file cannot be opened.
  int createThreads(int count) override;

  // Whether a write into the output file failed for lack of space.
  bool outOfSpace() const { return output_.outOfSpace(); }
  // Writes into the output file that failed, in every worker.
  std::int64_t writeErrors() const { return writeErrors_; }

 private:
  std::string outputPath_;
  platform::PositionedFile output_;
  std::atomic<std::int64_t> writeErrors_{0};
  CurlShare* share_;
  DownloadTimings timings_;
};
