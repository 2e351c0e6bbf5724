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
    auto worker = std::make_unique<CDownloadThread>(&writeMutex_, &workFinished_, &output_, &writeErrors_, share_,
                                                   timings_);
    worker->start();
    idleThreads_.push_back(std::move(worker));
  }
  return count;
}
