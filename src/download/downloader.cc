#include "download/downloader.h"

#include <chrono>
#include <algorithm>
#include <cmath>

#include "download/tick_count.h"
#include "log/log.h"
#include "platform/proxy_settings.h"

namespace {

constexpr auto kPassPause = std::chrono::milliseconds(1);
// While transfers run, once the first progress is saved: a worker that finishes wakes the
// controller at once, so the pause only paces the snapshot, the later saves and the retry
// times, and costs little CPU on long runs. Until then passes come every kPassPause, so
// that the first save follows the first bytes.
constexpr auto kRunningPassPause = std::chrono::milliseconds(20);
// A file that changes more often than this during one download is served by hosts that
// disagree on its version (each with its own tag): starting over again would never end.
constexpr int kMostStartOvers = 3;
// Whole-file streams in a row that end before any byte the segments lack (cut at the same
// place each time, by a limit on the connection's time or size): re-reading again would
// never end, so no further stream goes and the stall rule ends the download.
constexpr int kMostFruitlessStreams = 10;

}  // namespace

std::int64_t averageSpeed(const DownloadInfo& info) {
  if (info.totalTime == 0) return 0;
  return info.downloaded / info.totalTime * 1000;
}

CDownloader::CDownloader(std::string remotePath, std::string localPath, std::string taskInfoPath, int threadCount,
                         EventSink& events, const DownloadTimings& timings)
    : RemotePath(std::move(remotePath)),
      LocalPath(std::move(localPath)),
      taskInfoPath_(std::move(taskInfoPath)),
      threadCount_(threadCount),
      taskManager_(RemotePath, LocalPath, taskInfoPath_, events, &share_, timings),
      pool_(LocalPath, &share_, timings) {
  taskManager_.setOutputFile(&pool_.output());
  setRequestRate(&ownRate_);
  info_.tick = tickCount();
  controller_ = std::thread(&CDownloader::downloaderThread, this);
}

CDownloader::~CDownloader() {
  stopDownload();
  waitForController();
}

errorcode CDownloader::downloadInit(const std::string& eventAction) {
  if (pool_.createThreads(threadCount_) == 0) return EC_OPEN_FILE_FAIL;
  // The other workers' handshakes overlap the probe, whose connection the first run reuses.
  // Not through a proxy, which would see its login sent ten times at once.
  if (platform::requestProxy(RemotePath).proxy.empty()) pool_.warmConnections(RemotePath, threadCount_ - 1);
  const errorcode result = taskManager_.loadDownloadTask(eventAction);
  if (result == EC_SUCCESS) {
    started_ = false;
    pool_.fileVersion().validator = taskManager_.validator();
    return sizeOutput();
  }
  LOG(INFO) << " [Error]: " << "error to loadDownloadTask";
  return result;
}

errorcode CDownloader::sizeOutput() {
  // The file has the server's length from the start, whatever its segments hold: a kill at
  // any moment leaves a file the next run resumes, and a shorter one from a changed file
  // loses what lay past its new end.
  const std::int64_t length = taskManager_.contentLength();
  if (pool_.output().setLength(length)) return EC_SUCCESS;
  if (pool_.outOfSpace()) {
    LOG(INFO) << " [Error]: " << "the disk cannot hold " << length << " bytes";
    return EC_NOT_ENOUGH_SPACE;
  }
  // The writes size the file as they go, as they did before.
  LOG(INFO) << " The output file could not be sized to " << length << " bytes";
  return EC_SUCCESS;
}

int CDownloader::startDownload() {
  std::int32_t idle = DOWNLOAD_IDLE;
  state_.compare_exchange_strong(idle, DOWNLOAD_RUN);  // never back to running after a stop
  return 1;
}

int CDownloader::stopDownload() {
  state_ = DOWNLOAD_STOP;
  return 1;
}

void CDownloader::waitForController() {
  if (controller_.joinable()) controller_.join();
}

DownloadInfo CDownloader::currentInfo() const {
  std::lock_guard lock(infoMutex_);
  return info_;
}

int CDownloader::updateDownloadInfo() {
  const std::uint32_t now = tickCount();
  const std::int64_t downloaded = taskManager_.downloadedBytes();
  const DownloadInfo previous = currentInfo();
  if (now == previous.tick) return 1;
  DownloadInfo next;
  next.tick = now;
  next.downloaded = downloaded;
  next.totalTime = taskManager_.addDownloadTime(static_cast<std::int32_t>(now - previous.tick));
  const std::int64_t length = taskManager_.contentLength();
  next.percent = length == 0 ? 0.0 : std::floor(static_cast<double>(downloaded) / length * 10000) / 100;
  next.requestTimes = taskManager_.totalRequestTimes();
  next.passedBy = pool_.passedBy();
  std::lock_guard lock(infoMutex_);
  info_ = next;
  return 1;
}

void CDownloader::saveTaskInfo() {
  // No segments (no length was found): the file of an earlier run stays for the next one.
  if (taskManager_.allTasks().empty()) return;
  taskManager_.writeTaskInfo();
}

int CDownloader::downloaderThread(CDownloader* self) {
  double saveStep = 0;
  for (;;) {
    switch (self->state_.load()) {
      case DOWNLOAD_IDLE:
        std::this_thread::sleep_for(kPassPause);
        break;
      case DOWNLOAD_RUN:
        if (self->currentInfo().percent / 10 > saveStep) {
          saveStep += 1;
          self->saveTaskInfo();
          self->progressSaved_ = true;
        }
        self->dispatchPass();
        break;
      default:
        self->stopPhase();
        return 1;
    }
  }
}

void CDownloader::dispatchPass() {
  // Workers still opening a connection are no work: the stop phase ends them.
  if (!taskManager_.hasPendingWork() && !pool_.hasBusyRuns()) {
    std::int32_t running = DOWNLOAD_RUN;
    // No pause before the stop phase: the watcher is waiting on it, so any pause here
    // would be added to every download's time.
    state_.compare_exchange_strong(running, DOWNLOAD_STOP);
    LOG(INFO) << " Download will stop";
    return;
  }
  if (pool_.outOfSpace()) {
    // Every further write would fail as well.
    std::int32_t running = DOWNLOAD_RUN;
    state_.compare_exchange_strong(running, DOWNLOAD_STOP);
    return;
  }
  started_ = true;
  if (pool_.fileVersion().changed) {
    if (startOvers_ == kMostStartOvers) {
      LOG(INFO) << " The file keeps changing on the server: the download stops after " << startOvers_
                << " start-overs";
      std::int32_t running = DOWNLOAD_RUN;
      state_.compare_exchange_strong(running, DOWNLOAD_STOP);
      return;
    }
    ++startOvers_;
    startOver();
  }
  pool_.reclaimIdleThreads();
  taskManager_.requeueTriedTasks();
  updateDownloadInfo();
  handOutRuns();
  // A worker finishing ends the pause early.
  pool_.workFinished().waitFor(progressSaved_ ? kRunningPassPause : kPassPause);
  // The next pass decides on saving from a snapshot that is not a pause old.
  updateDownloadInfo();
}

void CDownloader::handOutRuns() {
  const auto now = std::chrono::steady_clock::now();
  const auto& segments = taskManager_.allTasks();
  if (pool_.rangesIgnored()) {
    handOutWholeFile(now);
    return;
  }
  // The waiting segments shared out, in runs of about equal length, over the workers idle now
  // and those soon back (opening their connection, or on their run's last segment, like the
  // one that takes the file's last segment alone): these take the rest when they are back.
  const std::int32_t sharers = std::max<std::int32_t>(1, pool_.idleThreadCount() + pool_.finishingThreadCount());
  const std::int32_t waiting = taskManager_.readyWaitingCount(now);
  const std::int32_t runLength = std::max<std::int32_t>(1, (waiting + sharers - 1) / sharers);
  while (pool_.hasIdleThreads()) {
    const auto run = taskManager_.popReadyRun(now, runLength);
    if (!run) break;
    pool_.assignRunToIdleThread(segments, *run);
  }
  // Nothing may go now: an idle worker takes the second half of the longest run.
  while (pool_.hasIdleThreads()) {
    const auto tail = pool_.splitLargestRun();
    if (!tail) break;
    pool_.assignRunToIdleThread(segments, *tail);
  }
}

void CDownloader::handOutWholeFile(std::chrono::steady_clock::time_point now) {
  if (!wholeFileLogged_) {
    wholeFileLogged_ = true;
    LOG(INFO) << " The server ignores byte ranges: the download goes on as one stream of the whole file";
  }
  // One stream at a time, once the requests of the ranged way have ended.
  if (pool_.hasBusyThreads() || !pool_.hasIdleThreads()) return;
  const std::int64_t downloaded = taskManager_.downloadedBytes();
  if (streamRunning_) {
    streamRunning_ = false;
    fruitlessStreams_ = downloaded == downloadedAtStream_ ? fruitlessStreams_ + 1 : 0;
    if (fruitlessStreams_ == kMostFruitlessStreams) {
      LOG(INFO) << " The stream of the whole file ended " << fruitlessStreams_
                << " times in a row before any byte not yet written: no further stream";
    }
  }
  if (fruitlessStreams_ >= kMostFruitlessStreams) return;
  if (const auto run = taskManager_.popWholeFileRun(now)) {
    pool_.assignRunToIdleThread(taskManager_.allTasks(), *run);
    streamRunning_ = true;
    downloadedAtStream_ = downloaded;
  }
}

void CDownloader::startOver() {
  // Every request in flight fetches the old version: all end before a segment is reset.
  pool_.abortTransfers();
  while (pool_.hasBusyThreads()) {
    pool_.reclaimIdleThreads();
    if (pool_.hasBusyThreads()) pool_.workFinished().waitFor(std::chrono::milliseconds(10));
  }
  FileVersion& version = pool_.fileVersion();
  const std::string seen = version.seenValidator();
  taskManager_.restartAll(seen);
  version.validator = seen;
  version.changed = false;
  pool_.resumeTransfers();
  LOG(INFO) << " The download starts over: the file on the server changed";
  saveTaskInfo();
}

void CDownloader::stopPhase() {
  pool_.abortTransfers();
  while (pool_.hasBusyThreads()) {
    pool_.reclaimIdleThreads();
    taskManager_.requeueTriedTasks();
    updateDownloadInfo();
    if (pool_.hasBusyThreads()) pool_.workFinished().waitFor(std::chrono::milliseconds(10));
  }
  if (!taskManager_.allTasksFinished()) {
    LOG(INFO) << " Stopping Download," << "Mission Failed";
    saveTaskInfo();
  }
  if (const std::int64_t failed = pool_.writeErrors(); failed > 1) {
    LOG(INFO) << " Write Error repeated " << failed << " times";
  }
  pool_.stopIdleThreads();
  updateDownloadInfo();
  LOG(INFO) << " Stopping Download," << "Update DownloadInfo";
  saveTaskInfo();
  LOG(INFO) << " Download Stopped！";
}
