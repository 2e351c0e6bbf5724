// Task-info documents written by hand, as an earlier run (or a damaged disk) left them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace download_test {

struct SavedTask {
  std::int64_t start;
  std::int64_t end;
  std::int64_t downloaded;
  int status;
  int id;
};

// The layout a run makes for a file of `length` bytes, every segment at `status` and
// written up to its end when finished.
inline std::vector<SavedTask> savedLayout(std::int64_t length, int status) {
  constexpr std::int64_t kSegment = 1048576;
  const std::int64_t count = length / kSegment > 0 ? length / kSegment : 1;
  std::vector<SavedTask> tasks;
  for (std::int64_t k = 1; k <= count; ++k) {
    const std::int64_t start = (k - 1) * kSegment;
    const std::int64_t end = k == count ? length : k * kSegment - 1;
    tasks.push_back({start, end, status == 1 ? end : start, status, static_cast<int>(k)});
  }
  return tasks;
}

inline std::string taskInfoXml(std::int64_t length, const std::vector<SavedTask>& tasks, const std::string& remote,
                               int tasksCount = -1) {
  std::string text = "<TaskInfo>\n    <TasksCount>" +
                     std::to_string(tasksCount < 0 ? static_cast<int>(tasks.size()) : tasksCount) +
                     "</TasksCount>\n    <ContentLength>" + std::to_string(length) +
                     "</ContentLength>\n    <DownloadTime>1234</DownloadTime>\n";
  for (const auto& task : tasks) {
    text += "    <Task>\n        <StartPos>" + std::to_string(task.start) + "</StartPos>\n        <EndPos>" +
            std::to_string(task.end) + "</EndPos>\n        <DownloadedPos>" + std::to_string(task.downloaded) +
            "</DownloadedPos>\n        <RemotePath>" + remote + "</RemotePath>\n        <LocalPath>x</LocalPath>\n" +
            "        <TaskStatus>" + std::to_string(task.status) + "</TaskStatus>\n        <TaskId>" +
            std::to_string(task.id) + "</TaskId>\n        <RequestTimes>7</RequestTimes>\n    </Task>\n";
  }
  return text + "</TaskInfo>\n";
}

}  // namespace download_test
