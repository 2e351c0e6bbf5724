/*
 * A wake-up either opens a connection ahead of time or fetches a run of segments with one request.
 * run skips complete segments at the front, hands the rest to the worker's own tool and lets
 * settleRun record the outcome. The controller may shorten the run while the request streams, so
 * the run's end and its open flag change only under the write mutex.
 */
#include "download/download_thread.h"

#include "download/libcurl_tool.h"

namespace {

bool complete(const DownloadTask& task) { return task.DownloadedPos == task.EndPos; }

}  // namespace

CDownloadThread::CDownloadThread(std::mutex* writeMutex, WakeEvent* finished, platform::PositionedFile* output,
                                 std::atomic<std::int64_t>* writeErrors, const std::atomic<bool>* abort,
                                 std::atomic<bool>* rangesIgnored, CurlShare* share, const DownloadTimings& timings)
    : CThread(writeMutex, finished),
      output_(output),
      writeErrors_(writeErrors),
      abort_(abort),
      rangesIgnored_(rangesIgnored),
      share_(share),
      timings_(timings) {}

// Joined here because run uses members of this class, which are already destroyed when the base
// destructor starts.
CDownloadThread::~CDownloadThread() { stopAndJoin(); }

void CDownloadThread::setRun(const std::vector<std::unique_ptr<DownloadTask>>* segments, RunBounds bounds) {
  hasRun_ = true;
  std::lock_guard lock(*writeMutex_);
  run_ = TaskRun{segments, bounds.first, bounds.first, bounds.last, false, false, bounds.wholeFile};
}

std::int32_t CDownloadThread::segmentsAhead() const {
  return run_.open && !run_.wholeFile ? run_.last - run_.current : 0;
}

// With the request in segment 4 of a run that ends at 9, ahead is 5 and tailFirst 7: the owner
// keeps 4 to 6 and gives up 7 to 9.
std::int32_t CDownloadThread::cutRunInHalf() {
  const std::int32_t ahead = segmentsAhead();
  if (ahead < 2) return -1;
  // The owner keeps the segment it writes and the nearer half of the rest.
  const std::int32_t tailFirst = run_.current + 1 + ahead / 2;
  run_.last = tailFirst - 1;
  run_.cutShort = true;
  return tailFirst;
}

int CDownloadThread::run() {
  if (!tool_) {
    tool_ = std::make_unique<CLibcurlTool>(share_, timings_);
    tool_->setTransferErrors(errors_);
    tool_->setRequestRate(rate_);
  }
  if (warmingUp_) {
    tool_->warmConnection(warmUpUrl_, abort_);
    warmingUp_ = false;
    return 1;
  }
  TransferTarget target{nullptr, output_, writeMutex_};
  target.writeErrors = writeErrors_;
  target.abort = abort_;
  target.rangesIgnored = rangesIgnored_;
  target.version = version_;
  target.passedBy = passedBy_;
  target.run = &run_;
  std::int32_t start = 0;
  std::int64_t from = 0;
  std::int64_t to = 0;
  {
    // The loop stops at the last segment even if that is complete, so start stays a valid index.
    std::lock_guard lock(*writeMutex_);
    while (run_.current < run_.last && complete(run_.segment(run_.current))) ++run_.current;
    start = run_.current;
    from = run_.segment(start).DownloadedPos;
    to = run_.segment(run_.last).EndPos;
    // A run with nothing to fetch stays closed, so no tail can be cut from it.
    run_.open = !complete(run_.segment(start));
    // The stream begins with the file's first byte, whatever it passes by.
    if (run_.wholeFile) run_.current = run_.first;
  }
  DownloadTask& first = run_.segment(start);
  if (complete(first)) {
    settleRun(start, from, false);
    return 1;
  }
  // Differs from first in a whole-file run: the stream starts here, while progress is still
  // measured at first.
  DownloadTask& streamed = run_.segment(run_.current);
  target.task = &streamed;
  tool_->httpDownloadContent(first.RemotePath, run_.wholeFile ? streamed.StartPos : from, to, first.ContentLength,
                             &target);
  settleRun(start, from, true);
  return 1;
}

void CDownloadThread::settleRun(std::int32_t requestStart, std::int64_t startPosition, bool requested) {
  std::int32_t last = 0;
  {
    // From here on the run cannot be split: its end is final.
    std::lock_guard lock(*writeMutex_);
    run_.open = false;
    // Segments past this end belong to a tail given up, and the loop below must leave their status
    // alone.
    last = run_.last;
  }
  DownloadTask& started = run_.segment(requestStart);
  if (requested) {
    if (started.DownloadedPos > startPosition) {
      started.FailedAttempts = 0;
    } else {
      // An answer that is refused again at once must not be asked for again at once.
      ++started.FailedAttempts;
      // With the default timings, the third failure in a row waits 2000 ms: 500 doubled twice.
      started.RetryAt = std::chrono::steady_clock::now() + timings_.retryPauseAfter(started.FailedAttempts);
    }
    ++started.RequestTimes;
  }
  for (std::int32_t index = run_.first; index <= last; ++index) {
    DownloadTask& task = run_.segment(index);
    task.TaskStatus = complete(task) ? TASK_FINISHED : TASK_TRIED;
  }
}
