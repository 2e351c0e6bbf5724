// CDownloadThreadManager: the pool of download workers and the output file they share.
// The file is opened by createThreads and closed when the pool goes. Controller thread only.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "download/download_timings.h"
#include "download/file_version.h"
#include "download/task_run.h"
#include "download/thread_manager.h"
#include "platform/positioned_file.h"

class CurlShare;
class CDownloadThread;
class HostRequestRate;
class TransferErrors;

class CDownloadThreadManager : public CThreadManager {
 public:
  CDownloadThreadManager(std::string outputPath, CurlShare* share, const DownloadTimings& timings);
  ~CDownloadThreadManager() override;

  // Where the workers' failed requests are logged; before createThreads.
  void setTransferErrors(TransferErrors* errors) { errors_ = errors; }
  // The bound the workers' requests wait for; before createThreads.
  void setRequestRate(HostRequestRate* rate) { rate_ = rate; }
  // Opens the output file (an existing one keeps its bytes), then creates count workers.
  // 0 when the file cannot be opened.
  int createThreads(int count) override;

  // Up to count idle workers each open a connection to url while the length is probed, so
  // that their first runs start without handshakes; they are busy until then.
  void warmConnections(const std::string& url, int count);
  // Whether a worker is busy with a run (not only opening its connection).
  bool hasBusyRuns() const;
  // Busy workers with nothing ahead of their request (opening their connection, or on their
  // run's last segment): back soon, so a hand-out counts them in.
  std::int32_t finishingThreadCount();
  // The last idle worker takes the run and turns busy; 0 when none is idle.
  int assignRunToIdleThread(const std::vector<std::unique_ptr<DownloadTask>>& segments, RunBounds run);
  // Cuts the busy run with the most segments ahead of its request in half and returns the
  // tail it gave up; none when no run has two segments ahead.
  std::optional<RunBounds> splitLargestRun();
  // Ends every request in flight at once (the download is stopping or starts over); new
  // requests end at once too until resumeTransfers.
  void abortTransfers() { abort_ = true; }
  void resumeTransfers() { abort_ = false; }
  // The version of the file the requests ask for, and whether one saw another.
  FileVersion& fileVersion() { return version_; }
  // Bytes whole-file streams passed by because the segments held them already.
  std::int64_t passedBy() const { return passedBy_; }
  // Whether the server answered a later range with the whole file.
  bool rangesIgnored() const { return rangesIgnored_; }

  // The output file, open once createThreads succeeded.
  platform::PositionedFile& output() { return output_; }
  // Whether a write into the output file failed for lack of space.
  bool outOfSpace() const { return output_.outOfSpace(); }
  // Writes into the output file that failed, in every worker.
  std::int64_t writeErrors() const { return writeErrors_; }

 private:
  static CDownloadThread& downloadWorker(const std::unique_ptr<CThread>& worker);

  std::string outputPath_;
  platform::PositionedFile output_;
  std::atomic<std::int64_t> writeErrors_{0};
  std::atomic<bool> abort_{false};
  std::atomic<bool> rangesIgnored_{false};
  FileVersion version_;
  std::atomic<std::int64_t> passedBy_{0};
  HostRequestRate* rate_ = nullptr;
  CurlShare* share_;
  DownloadTimings timings_;
  TransferErrors* errors_ = nullptr;
};
