// The types every layer of the download engine shares: the result code `errorcode`, the
// segment record `DownloadTask` and the segment states. The task manager owns the records;
// a worker writes the status and request count of the one task it holds, its transfer
// advances DownloadedPos, and the controller reads them all: those fields are atomic.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

// Stable numbers: stored or compared by callers. 0, 4 and 5 are never produced.
enum errorcode {
  EC_SUCCESS = 1,
  EC_SIZE_CHANGED = 2,
  EC_TASKINFO_MISMATCH = 3,
  EC_NO_CONTENT_LENGTH = 6,
  EC_OPEN_FILE_FAIL = 7,
  EC_NOT_ENOUGH_SPACE = 8,  // the disk cannot hold the file
};

// Stored in the task-info file.
enum TaskStatus {
  TASK_NEW = 0,
  TASK_FINISHED = 1,
  TASK_TRIED = 2,
  TASK_DISPATCHED = 3,
};

// One byte range of the remote file. Complete exactly when DownloadedPos equals EndPos.
struct DownloadTask {
  std::atomic<std::int32_t> TaskStatus{TASK_NEW};
  std::int32_t TaskId = 0;  // 1-based position in the file
  std::string RemotePath;
  std::string LocalPath;
  std::int64_t StartPos = 0;
  std::int64_t EndPos = 0;  // inclusive; the file's length for the last segment
  std::atomic<std::int64_t> DownloadedPos{0};
  std::int64_t ContentLength = 0;
  std::atomic<std::int32_t> RequestTimes{0};
  // Not stored. Attempts in a row that moved nothing, and when the next may start: the
  // worker sets them after its attempt, the controller reads them once it is back.
  std::int32_t FailedAttempts = 0;
  std::chrono::steady_clock::time_point RetryAt{};
};
