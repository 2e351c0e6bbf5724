#include "download/download_thread.h"

#include "download/libcurl_tool.h"

CDownloadThread::CDownloadThread(std::mutex* writeMutex, WakeEvent* finished, platform::PositionedFile* output,
                                 CurlShare* share, const DownloadTimings& timings)
    : CThread(writeMutex, finished), output_(output), share_(share), timings_(timings) {}

CDownloadThread::~CDownloadThread() { stopAndJoin(); }

int CDownloadThread::run() {
  CLibcurlTool tool(share_, timings_);
  DownloadTask& task = *task_;
  if (task.DownloadedPos == task.EndPos) {
    task.TaskStatus = TASK_FINISHED;
    return 1;
  }
  TransferTarget target{&task, output_, writeMutex_};
  tool.httpDownloadContent(task.RemotePath, task.DownloadedPos, task.EndPos, task.ContentLength, &target);
  ++task.RequestTimes;
  task.TaskStatus = TASK_TRIED;
  return 1;
}
