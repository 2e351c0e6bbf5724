#include "download/download_thread.h"

#include "download/libcurl_tool.h"

CDownloadThread::CDownloadThread(std::mutex* writeMutex, WakeEvent* finished, platform::PositionedFile* output,
                                 std::atomic<std::int64_t>* writeErrors, CurlShare* share,
                                 const DownloadTimings& timings)
    : CThread(writeMutex, finished), output_(output), writeErrors_(writeErrors), share_(share), timings_(timings) {}

CDownloadThread::~CDownloadThread() { stopAndJoin(); }

int CDownloadThread::run() {
  CLibcurlTool tool(share_, timings_);
  DownloadTask& task = *task_;
  if (task.DownloadedPos == task.EndPos) {
    task.TaskStatus = TASK_FINISHED;
    return 1;
  }
  TransferTarget target{&task, output_, writeMutex_};
  target.writeErrors = writeErrors_;
  const std::int64_t before = task.DownloadedPos;
  tool.httpDownloadContent(task.RemotePath, task.DownloadedPos, task.EndPos, task.ContentLength, &target);
  if (task.DownloadedPos > before) {
    task.FailedAttempts = 0;
  } else {
    // An answer that is refused again at once must not be asked for again at once.
    ++task.FailedAttempts;
    task.RetryAt = std::chrono::steady_clock::now() + timings_.retryPauseAfter(task.FailedAttempts);
  }
  ++task.RequestTimes;
  task.TaskStatus = TASK_TRIED;
  return 1;
}
