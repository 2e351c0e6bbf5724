// CDownloader: one download. It owns the task manager and the worker pool and runs the
// controller thread, which hands segments to idle workers, keeps the progress snapshot,
// saves the task-info file and shuts the pool down when the download is complete or a
// stop is asked for. The driver's thread calls the public operations; the controller
// thread alone touches the lists after downloadInit.
//
// How the bytes flow. The file is cut into 1 MiB segments (DownloadTask), the unit of
// progress, resume and retry, as the task-info file stores them. A worker does not ask
// for one segment per request: it gets a run of consecutive waiting segments and fetches
// them with one ranged request, from the first one's DownloadedPos to the last one's
// EndPos, so a connection streams without a round trip per MiB. The write callback holds
// the current segment's bytes back and writes them at its DownloadedPos in batches of
// 256 KiB or the segment's end, one writer at a time, and steps to the next segment under
// the write mutex when one is complete; so every segment's DownloadedPos, the progress and
// the task-info file mean what they meant with one request per segment.
// - Warm-up: while the length is probed, nine workers open their connections with a HEAD of
//   their own (not through a proxy), so every first run starts on an open connection, the
//   probe's included. These HEADs count nowhere, like the probe's.
// - Hand-out: the file's last segment goes out alone first (the file then reaches its
//   full length early, which a resume relies on); the other ready waiting segments are
//   cut into runs of about (waiting / idle workers) each. A run's segments after its
//   first are untouched, a complete segment goes alone.
// - Stealing: when nothing may go and a worker is idle, the controller halves the run
//   with the most segments ahead of its request (at a segment boundary, under the write
//   mutex); the owner's callback stops at the new end, which ends its request, and the
//   idle worker takes the tail. Runs with fewer than two segments ahead are left alone.
// - After a request the worker marks its complete segments finished and the others tried
//   (the controller puts them back in the waiting list); the request counts once, on the
//   segment it started at, which also carries the retry pause when the request moved
//   nothing. So TotalRequestTimes and the CDN rule still count HTTP requests.
// - A request ends on silence (no byte for the request time limit), never for its length,
//   and at once when the download stops.
// - Each request sends If-Range with the file's validator (FileVersion); an answer showing
//   another version makes the controller end every request and start every segment over.
// - Every request waits for its host's turn (HostRequestRate); the output file is sized to
//   the server's length before the first request, and synced before each save.
// - A server that answers a later range with the whole file (status 200) ignores ranges:
//   that answer is refused, and once the requests in flight have ended one worker streams
//   the whole file from its first byte, passing by what the segments already hold. The
//   segments stay the unit of progress, so the task-info file resumes such a download too.
// - Reading: a worker runs its transfer step by step (MultiTransfer) and keeps its socket's
//   receive low-water mark at about 40 ms of the connection's rate (ReceivePacer), so a slow
//   connection wakes its worker a few dozen times a second instead of once per packet. The
//   mark is one byte again before the response's last bytes (the nearest end its
//   Content-Range or its Content-Length names), after a silence, and when a transfer that keeps its connection ends.
// Each worker keeps its libcurl handle for its life; connections, TLS sessions and names are
// shared by the pool.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "download/curl_share.h"
#include "download/download_task_manager.h"
#include "download/download_thread_manager.h"
#include "download/download_timings.h"
#include "download/host_request_rate.h"

enum DownloadState { DOWNLOAD_STOP = 0, DOWNLOAD_RUN = 1, DOWNLOAD_IDLE = 2 };

// The progress snapshot the driver polls; replaced and read as a whole.
struct DownloadInfo {
  std::uint32_t tick = 0;        // tick count at the update
  std::int64_t downloaded = 0;   // downloadedBytes of the task manager
  double percent = 0;            // two decimals, truncated
  std::int64_t totalTime = 0;    // milliseconds, DownloadTime after the update
  std::int32_t requestTimes = 0;
  std::int64_t passedBy = 0;     // bytes a whole-file stream re-read: arrived, not progress
};

// Bytes per second: whole bytes per millisecond, times 1000; 0 without time.
std::int64_t averageSpeed(const DownloadInfo& info);

class CDownloader {
 public:
  // Starts the controller thread, idle until startDownload.
  CDownloader(std::string remotePath, std::string localPath, std::string taskInfoPath, int threadCount,
              EventSink& events, const DownloadTimings& timings = {});
  CDownloader(const CDownloader&) = delete;
  CDownloader& operator=(const CDownloader&) = delete;
  // Stops the download if it still runs and waits for the controller.
  ~CDownloader();

  errorcode downloadInit(const std::string& eventAction);
  int startDownload();
  int stopDownload();
  int updateDownloadInfo();
  // Waits for the controller thread to end.
  void waitForController();

  DownloadInfo currentInfo() const;
  int state() const { return state_; }
  // Whether work was handed out; meaningful once the controller has ended.
  bool started() const { return started_; }
  std::int64_t contentLength() const { return taskManager_.contentLength(); }
  std::int32_t tasksCount() const { return taskManager_.tasksCount(); }
  // Whether a write failed for lack of space: the download cannot go on.
  bool outOfSpace() const { return pool_.outOfSpace(); }
  // The published size, which the server's length may not pass; before downloadInit.
  void setExpectedSize(std::int64_t size) { taskManager_.setExpectedSize(size); }
  bool proxyRefused() const { return taskManager_.proxyRefused(); }
  // Where failed requests and repeated lines are logged; before downloadInit.
  void setTransferErrors(TransferErrors* errors) {
    taskManager_.setTransferErrors(errors);
    pool_.setTransferErrors(errors);
  }
  // The bound every request of this download waits for (by default one of its own); before
  // downloadInit, and it must outlive the downloader.
  void setRequestRate(HostRequestRate* rate) {
    taskManager_.setRequestRate(rate);
    pool_.setRequestRate(rate);
  }
  const CDownloadTaskManager& taskManager() const { return taskManager_; }

 private:
  static int downloaderThread(CDownloader* downloader);
  // The output file at the server's length; EC_NOT_ENOUGH_SPACE when the disk is full.
  errorcode sizeOutput();
  void dispatchPass();
  void handOutRuns();
  void handOutWholeFile(std::chrono::steady_clock::time_point now);
  // A request saw another version of the file: every segment starts over under it, at
  // most kMostStartOvers times; then the download stops.
  void startOver();
  void stopPhase();
  void saveTaskInfo();

  std::string RemotePath;
  std::string LocalPath;
  std::string taskInfoPath_;
  int threadCount_;
  std::atomic<std::int32_t> state_{DOWNLOAD_IDLE};
  std::atomic<bool> started_{false};
  bool progressSaved_ = false;  // controller thread only
  bool wholeFileLogged_ = false;  // controller thread only
  // Controller thread only: start-overs so far, and of the whole-file streams whether one
  // runs, the bytes counted when it began, and how many in a row ended with no new byte.
  int startOvers_ = 0;
  bool streamRunning_ = false;
  std::int64_t downloadedAtStream_ = 0;
  int fruitlessStreams_ = 0;
  mutable std::mutex infoMutex_;
  DownloadInfo info_;
  CurlShare share_;  // outlives the task manager's and the workers' handles
  HostRequestRate ownRate_;
  CDownloadTaskManager taskManager_;
  CDownloadThreadManager pool_;
  std::thread controller_;
};
