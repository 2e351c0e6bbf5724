// CTaskManager: the segment lists of one download. It owns the segment records (in
// creation or file order) and keeps two non-owning lists: the active one (handed out or
// finished) and the waiting one, a stack whose last task is handed out first.
// The controller thread alone uses the lists once the download has started.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "download/download_task.h"
#include "download/task_run.h"

class CTaskManager {
 public:
  CTaskManager() = default;
  CTaskManager(const CTaskManager&) = delete;
  CTaskManager& operator=(const CTaskManager&) = delete;
  virtual ~CTaskManager() = default;

  // Takes the task; finished tasks go to the active list, all others to the waiting one.
  // 0 for null.
  int addTask(std::unique_ptr<DownloadTask> task);

  // The last waiting task, now dispatched and active; null when none waits.
  virtual DownloadTask* popWaitingTask();
  // The last waiting task whose retry time has come, dispatched as popWaitingTask does;
  // null when none may go yet.
  DownloadTask* popReadyWaitingTask(std::chrono::steady_clock::time_point now);
  // The next run of ready waiting segments, dispatched and active: the file's last segment
  // alone while it waits (the file then reaches its full length early, which a resume
  // relies on); else from the first ready segment on, at most `most` consecutive ones,
  // each after the first untouched so far. A complete segment goes alone. None when
  // nothing may go yet. Needs the segments in file order (as the task-info check ensures).
  std::optional<RunBounds> popReadyRun(std::chrono::steady_clock::time_point now, std::int32_t most);
  // Every segment as one whole-file run once every waiting one may go, the waiting ones
  // dispatched and active; none when nothing waits or some must still wait.
  std::optional<RunBounds> popWholeFileRun(std::chrono::steady_clock::time_point now);
  // Waiting segments whose retry time has come.
  std::int32_t readyWaitingCount(std::chrono::steady_clock::time_point now) const;
  virtual int pushWaitingTask(DownloadTask* task);
  virtual int pushActiveTask(DownloadTask* task);

  // Active tasks that are new or tried go back to the waiting list, in active-list order.
  void requeueTriedTasks();
  bool hasPendingWork() const;
  bool hasWaitingTasks() const { return !waitingTasks_.empty(); }
  bool allTasksFinished() const;
  // Sum over the tasks of DownloadedPos - StartPos + 1: a complete file counts its length + 1.
  std::int64_t downloadedBytes() const;
  std::int32_t totalRequestTimes() const;

  const std::vector<std::unique_ptr<DownloadTask>>& allTasks() const { return allTasks_; }
  std::int32_t tasksCount() const { return TasksCount; }

 protected:
  void clearLists();

  std::vector<std::unique_ptr<DownloadTask>> allTasks_;
  std::int32_t TasksCount = 0;
  std::vector<DownloadTask*> activeTasks_;
  std::vector<DownloadTask*> waitingTasks_;
};
