#include "download/download_task_manager.h"

#include <algorithm>
#include <array>
#include <memory>
#include <thread>

#include "download/header_text.h"
#include "download/libcurl_tool.h"
#include "log/log.h"

namespace {

// A Location value may be relative; it is resolved against the URL that answered.
std::string resolveLocation(const std::string& base, const std::string& location) {
  CURLU* url = curl_url();
  if (url == nullptr) return location;
  std::string resolved = location;
  if (curl_url_set(url, CURLUPART_URL, base.c_str(), 0) == CURLUE_OK &&
      curl_url_set(url, CURLUPART_URL, location.c_str(), 0) == CURLUE_OK) {
    char* text = nullptr;
    if (curl_url_get(url, CURLUPART_URL, &text, 0) == CURLUE_OK) resolved = text;
    curl_free(text);
  }
  curl_url_cleanup(url);
  return resolved;
}

}  // namespace

CDownloadTaskManager::CDownloadTaskManager(std::string remotePath, std::string localPath, std::string taskInfoPath,
                                           EventSink& events, CurlShare* share, const DownloadTimings& timings)
    : taskInfoPath_(std::move(taskInfoPath)),
      RemotePath(std::move(remotePath)),
      LocalPath(std::move(localPath)),
      events_(events),
      share_(share),
      timings_(timings) {}

bool CDownloadTaskManager::probePass(CLibcurlTool& tool, std::string& header, CURLcode& code, long& httpCode) {
  httpCode = 0;
  code = tool.getHttpHeader(RemotePath, header, httpCode);
  if (const auto cdn = findCdnCacheStatus(header)) {
    LOG(INFO) << " Cdn result: " << cdn->status << ", " << cdn->location;
    events_.sendEvent("Download", "3.CDNStatus", cdn->location + "/" + cdn->status, false);
  }
  const auto location = findLocation(header);
  if (!location) return false;
  RemotePath = resolveLocation(RemotePath, *location);
  return true;
}

std::int64_t CDownloadTaskManager::getContentLength(CURLcode& code) {
  code = CURLE_OK;
  CLibcurlTool tool(share_, timings_);
  std::string header;
  long httpCode = 0;
  int passes = 0;
  bool redirected = true;
  while (redirected && passes < kMaxProbePasses) {
    redirected = probePass(tool, header, code, httpCode);
    ++passes;
  }
  std::int64_t length = 0;
  if (redirected) {
    LOG(INFO) << " [Error]: " << "redirected more than " << kMaxProbePasses << " times";
  } else if (httpCode >= 400) {
    // The length of an error page is not the file's: the file is not there.
    LOG(INFO) << " [Error]: " << "the server answered " << httpCode;
  } else {
    length = lengthFromHeaders(header);
  }
  LOG(INFO) << " Get Contentlength = " << length;
  return length;
}

errorcode CDownloadTaskManager::generateDownloadTask(const std::string& eventAction) {
  std::array<std::string, kProbeAttempts> results;
  results.fill("Null");
  std::int64_t length = 0;
  for (int attempt = 0; attempt < kProbeAttempts; ++attempt) {
    CURLcode code = CURLE_OK;
    length = getContentLength(code);
    if (length > 0) {
      results[attempt] = "Success";
      break;
    }
    results[attempt] = "error:" + std::to_string(static_cast<int>(code));
    if (attempt + 1 < kProbeAttempts) std::this_thread::sleep_for(timings_.probeRetryPause);
  }
  if (!eventAction.empty()) {
    const std::string label = results[0] + "/" + results[1] + "/" + results[2] + "/" + results[3] + "/" + results[4];
    events_.sendEvent("GetSize", eventAction, label, false);
    LOG(INFO) << " GetSize: " << eventAction << ", " << label;
  }
  if (length <= 0) {
    LOG(INFO) << " [Error]: " << "Get ContentLength Fail, tried 5 times";
    return EC_NO_CONTENT_LENGTH;
  }

  ContentLength = length;
  const std::int64_t count = std::max<std::int64_t>(1, ContentLength / kSegmentSize);
  TasksCount = static_cast<std::int32_t>(count);
  for (std::int64_t k = 1; k <= count; ++k) {
    auto task = std::make_unique<DownloadTask>();
    task->TaskStatus = TASK_NEW;
    task->TaskId = static_cast<std::int32_t>(k);
    task->RemotePath = RemotePath;
    task->LocalPath = LocalPath;
    task->StartPos = (k - 1) * kSegmentSize;
    task->DownloadedPos = task->StartPos;
    task->EndPos = k == count ? ContentLength : k * kSegmentSize - 1;
    task->ContentLength = ContentLength;
    task->RequestTimes = 0;
    addTask(std::move(task));
  }
  return EC_SUCCESS;
}

errorcode CDownloadTaskManager::checkTaskInfo() {
  CURLcode code = CURLE_OK;
  if (getContentLength(code) != ContentLength) return EC_SIZE_CHANGED;
  std::int64_t next = 0;
  for (const auto& task : allTasks_) {
    if (task->StartPos != (static_cast<std::int64_t>(task->TaskId) - 1) * kSegmentSize || task->StartPos != next) {
      return EC_TASKINFO_MISMATCH;
    }
    next = task->EndPos + 1;
  }
  return next == ContentLength + 1 ? EC_SUCCESS : EC_TASKINFO_MISMATCH;
}

errorcode CDownloadTaskManager::loadDownloadTask(const std::string& eventAction) {
  if (!taskInfoExists()) return generateDownloadTask(eventAction);
  readTaskInfo();
  if (checkTaskInfo() == EC_SUCCESS) {
    LOG(INFO) << " Load tasks from file success!";
    return EC_SUCCESS;
  }
  LOG(INFO) << " taskinfo file error";
  clearTasks();
  return generateDownloadTask(eventAction);
}

int CDownloadTaskManager::clearTasks() {
  clearLists();
  ContentLength = 0;
  DownloadTime = 0;
  return 1;
}

std::int64_t CDownloadTaskManager::addDownloadTime(std::int32_t milliseconds) {
  DownloadTime += milliseconds;
  return DownloadTime;
}
