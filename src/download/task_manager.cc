/*
 * Hands out the segments of a download and takes them back for another try. allTasks_ owns the
 * records; waitingTasks_ and activeTasks_ hold plain pointers to them. The pops move records from
 * waiting to active as TASK_DISPATCHED, singly or as a run of neighbouring indexes in allTasks_,
 * and requeueTriedTasks returns the tried ones to waiting.
 */
#include "download/task_manager.h"

#include <algorithm>

int CTaskManager::addTask(std::unique_ptr<DownloadTask> task) {
  if (task == nullptr) return 0;
  // Taken before the move, which leaves task empty.
  DownloadTask* record = task.get();
  allTasks_.push_back(std::move(task));
  return record->TaskStatus == TASK_FINISHED ? pushActiveTask(record) : pushWaitingTask(record);
}

DownloadTask* CTaskManager::popWaitingTask() {
  if (waitingTasks_.empty()) return nullptr;
  // The newest entry goes first, whatever its RetryAt says.
  DownloadTask* task = waitingTasks_.back();
  waitingTasks_.pop_back();
  task->TaskStatus = TASK_DISPATCHED;
  activeTasks_.push_back(task);
  return task;
}

DownloadTask* CTaskManager::popReadyWaitingTask(std::chrono::steady_clock::time_point now) {
  const auto ready = std::find_if(waitingTasks_.rbegin(), waitingTasks_.rend(),
                                  [now](const DownloadTask* task) { return task->RetryAt <= now; });
  if (ready == waitingTasks_.rend()) return nullptr;
  DownloadTask* task = *ready;
  // base() of a reverse iterator points one element past it, so the step by next is what makes
  // erase hit the task found.
  waitingTasks_.erase(std::next(ready).base());
  task->TaskStatus = TASK_DISPATCHED;
  activeTasks_.push_back(task);
  return task;
}

std::int32_t CTaskManager::readyWaitingCount(std::chrono::steady_clock::time_point now) const {
  return static_cast<std::int32_t>(std::count_if(waitingTasks_.begin(), waitingTasks_.end(),
                                                 [now](const DownloadTask* task) { return task->RetryAt <= now; }));
}

// The file's last segment goes first, alone, when it is ready; otherwise the run starts at the
// lowest ready index and grows over ready neighbours up to most. With ten segments, indexes 2, 3,
// 4 and 7 ready and most 2, the run is 2 to 3.
std::optional<RunBounds> CTaskManager::popReadyRun(std::chrono::steady_clock::time_point now, std::int32_t most) {
  const auto count = static_cast<std::int32_t>(allTasks_.size());
  std::vector<char> ready(allTasks_.size(), 0);
  for (const DownloadTask* task : waitingTasks_) {
    const std::int32_t index = task->TaskId - 1;
    // A task whose TaskId does not match its place in allTasks_ never starts or joins a run here;
    // it stays in the waiting list for the other pops.
    if (task->RetryAt <= now && index >= 0 && index < count && allTasks_[index].get() == task) ready[index] = 1;
  }
  auto isComplete = [](const DownloadTask& task) { return task.DownloadedPos == task.EndPos; };
  RunBounds run;
  if (count > 0 && ready[count - 1]) {
    run = {count - 1, count - 1};
  } else {
    const auto found = std::find(ready.begin(), ready.end(), 1);
    if (found == ready.end()) return std::nullopt;
    run.first = run.last = static_cast<std::int32_t>(found - ready.begin());
    // A segment already complete goes out alone.
    if (!isComplete(*allTasks_[run.first])) {
      while (run.last + 1 < count && run.last - run.first + 1 < most && ready[run.last + 1]) {
        const DownloadTask& next = *allTasks_[run.last + 1];
        // One stream fills the whole run, so a later segment must begin at its StartPos; a partly
        // filled one ends the run. isComplete matters here only when StartPos equals EndPos.
        if (next.DownloadedPos != next.StartPos || isComplete(next)) break;
        ++run.last;
      }
    }
  }
  waitingTasks_.erase(std::remove_if(waitingTasks_.begin(), waitingTasks_.end(),
                                     [&](const DownloadTask* task) {
                                       const std::int32_t index = task->TaskId - 1;
                                       return index >= run.first && index <= run.last &&
                                              allTasks_[index].get() == task;
                                     }),
                      waitingTasks_.end());
  for (std::int32_t index = run.first; index <= run.last; ++index) {
    allTasks_[index]->TaskStatus = TASK_DISPATCHED;
    activeTasks_.push_back(allTasks_[index].get());
  }
  return run;
}

// Gives nothing while even one waiting task has its RetryAt ahead. The bounds span all of
// allTasks_, finished segments included, so eight segments give 0 to 7, though only the waiting
// ones change status.
std::optional<RunBounds> CTaskManager::popWholeFileRun(std::chrono::steady_clock::time_point now) {
  if (waitingTasks_.empty() || allTasks_.empty()) return std::nullopt;
  const bool allReady = std::all_of(waitingTasks_.begin(), waitingTasks_.end(),
                                    [now](const DownloadTask* task) { return task->RetryAt <= now; });
  if (!allReady) return std::nullopt;
  for (DownloadTask* task : waitingTasks_) {
    task->TaskStatus = TASK_DISPATCHED;
    activeTasks_.push_back(task);
  }
  waitingTasks_.clear();
  return RunBounds{0, static_cast<std::int32_t>(allTasks_.size()) - 1, true};
}

int CTaskManager::pushWaitingTask(DownloadTask* task) {
  if (task == nullptr) return 0;
  waitingTasks_.push_back(task);
  return 1;
}

int CTaskManager::pushActiveTask(DownloadTask* task) {
  if (task == nullptr) return 0;
  activeTasks_.push_back(task);
  return 1;
}

void CTaskManager::requeueTriedTasks() {
  std::vector<DownloadTask*> staying;
  staying.reserve(activeTasks_.size());
  for (DownloadTask* task : activeTasks_) {
    // Read once, since the status is atomic: both comparisons then judge the same value.
    const int status = task->TaskStatus;
    if (status == TASK_NEW || status == TASK_TRIED) waitingTasks_.push_back(task);
    else staying.push_back(task);
  }
  activeTasks_.swap(staying);
}

bool CTaskManager::hasPendingWork() const {
  return !waitingTasks_.empty() || std::any_of(activeTasks_.begin(), activeTasks_.end(), [](const DownloadTask* task) {
           return task->TaskStatus != TASK_FINISHED;
         });
}

bool CTaskManager::allTasksFinished() const {
  return std::all_of(allTasks_.begin(), allTasks_.end(),
                     [](const auto& task) { return task->TaskStatus == TASK_FINISHED; });
}

std::int64_t CTaskManager::downloadedBytes() const {
  std::int64_t bytes = 0;
  for (const auto& task : allTasks_) bytes += task->DownloadedPos - task->StartPos + 1;
  return bytes;
}

std::int32_t CTaskManager::totalRequestTimes() const {
  std::int32_t times = 0;
  for (const auto& task : allTasks_) times += task->RequestTimes;
  return times;
}

// Destroys the records too, so a task pointer obtained from a pop must not be used afterwards.
void CTaskManager::clearLists() {
  activeTasks_.clear();
  waitingTasks_.clear();
  allTasks_.clear();
  TasksCount = 0;
}
