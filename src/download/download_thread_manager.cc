/*
 * Opens the shared output file, starts the workers on it and gives idle ones a warm-up or a run.
 * When a busy run has enough segments ahead, splitLargestRun takes back its far part, which can
 * then be assigned as a run of its own. The run bounds that workers and controller both change are
 * guarded by writeMutex_.
 */
#include "download/download_thread_manager.h"

#include "download/download_thread.h"

CDownloadThreadManager::CDownloadThreadManager(std::string outputPath, CurlShare* share, const DownloadTimings& timings)
    : outputPath_(std::move(outputPath)), share_(share), timings_(timings) {}

CDownloadThreadManager::~CDownloadThreadManager() {
  // The workers write into output_: they end before it closes.
  joinAllThreads();
}

int CDownloadThreadManager::createThreads(int count) {
  if (!output_.openForUpdate(outputPath_)) return 0;
  for (int i = 0; i < count; ++i) {
    auto worker = std::make_unique<CDownloadThread>(&writeMutex_, &workFinished_, &output_, &writeErrors_, &abort_,
                                                   &rangesIgnored_, share_, timings_);
    // Set before start, so the pointers are in place when the worker's first job builds its tool
    // from them.
    worker->setTransferErrors(errors_);
    worker->setShared(&version_, &passedBy_, rate_);
    worker->start();
    idleThreads_.push_back(std::move(worker));
  }
  return count;
}

void CDownloadThreadManager::warmConnections(const std::string& url, int count) {
  for (int i = 0; i < count && hasIdleThreads(); ++i) {
    downloadWorker(idleThreads_.back()).setWarmUp(url);
    assignTaskToIdleThread(nullptr);
  }
}

bool CDownloadThreadManager::hasBusyRuns() const {
  for (const auto& worker : busyThreads_) {
    if (downloadWorker(worker).hasRun()) return true;
  }
  return false;
}

std::int32_t CDownloadThreadManager::finishingThreadCount() {
  std::lock_guard lock(writeMutex_);
  std::int32_t count = 0;
  for (const auto& worker : busyThreads_) count += downloadWorker(worker).segmentsAhead() == 0 ? 1 : 0;
  return count;
}

// Every worker of this pool is made by createThreads above.
CDownloadThread& CDownloadThreadManager::downloadWorker(const std::unique_ptr<CThread>& worker) {
  return static_cast<CDownloadThread&>(*worker);
}

int CDownloadThreadManager::assignRunToIdleThread(const std::vector<std::unique_ptr<DownloadTask>>& segments,
                                                  RunBounds run) {
  if (idleThreads_.empty()) return 0;
  // The worker keeps the address of segments, so the vector must outlive the run. The run is set
  // before the wake-up that reads it.
  downloadWorker(idleThreads_.back()).setRun(&segments, run);
  return assignTaskToIdleThread(segments[static_cast<std::size_t>(run.first)].get());
}

std::optional<RunBounds> CDownloadThreadManager::splitLargestRun() {
  std::lock_guard lock(writeMutex_);
  CDownloadThread* largest = nullptr;
  // Starting at 1 passes over the runs cutRunInHalf would refuse; on a tie the earlier worker is
  // kept.
  std::int32_t most = 1;
  for (const auto& worker : busyThreads_) {
    CDownloadThread& candidate = downloadWorker(worker);
    if (const std::int32_t ahead = candidate.segmentsAhead(); ahead > most) {
      most = ahead;
      largest = &candidate;
    }
  }
  if (largest == nullptr) return std::nullopt;
  // Read before the cut, which lowers it: a run ending at 9 and cut at 7 gives the tail 7 to 9,
  // but runLast would then return 6.
  const std::int32_t last = largest->runLast();
  const std::int32_t tailFirst = largest->cutRunInHalf();
  if (tailFirst < 0) return std::nullopt;
  return RunBounds{tailFirst, last};
}
