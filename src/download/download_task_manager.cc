#include "download/download_task_manager.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <thread>

#include "download/header_text.h"
#include "download/libcurl_tool.h"
#include "download/transfer_errors.h"
#include "log/log.h"
#include "log/server_text.h"
#include "net/request_policy.h"
#include "net/url_for_log.h"
#include "platform/file_system.h"
#include "platform/positioned_file.h"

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

bool isProxyRefusal(long connectCode) { return connectCode == 407 || connectCode == 403; }

// Why a successful answer gave no length, for the log and the run's summary.
std::string missingLengthCause(const std::string& header) {
  if (header.size() >= CLibcurlTool::kHeaderBufferSize - 1) {
    return "an answer whose headers pass " + std::to_string(CLibcurlTool::kHeaderBufferSize >> 10) +
           " KiB, so its length was not read";
  }
  return "an answer without a length";
}

}  // namespace

CDownloadTaskManager::CDownloadTaskManager(std::string remotePath, std::string localPath, std::string taskInfoPath,
                                           EventSink& events, CurlShare* share, const DownloadTimings& timings)
    : taskInfoPath_(std::move(taskInfoPath)),
      RemotePath(std::move(remotePath)),
      LocalPath(std::move(localPath)),
      sourceUrl_(RemotePath),
      events_(events),
      share_(share),
      timings_(timings) {}

bool CDownloadTaskManager::probePass(CLibcurlTool& tool, std::string& header, CURLcode& code, long& httpCode) {
  httpCode = 0;
  code = tool.getHttpHeader(RemotePath, header, httpCode, false);
  if (const auto cdn = findCdnCacheStatus(header)) {
    writeRepeatable(errors_, " Cdn result: " + logging::serverText(cdn->status) + ", " + logging::serverText(cdn->location));
    events_.sendEvent("Download", "3.CDNStatus", cdn->location + "/" + cdn->status, false);
  }
  const auto location = findLocation(header);
  if (!location) return false;
  std::string next = resolveLocation(RemotePath, *location);
  if (!net::redirectAllowed(RemotePath, next)) {
    LOG(INFO) << " [Error]: " << "a redirect from " << logging::serverText(net::urlForLog(RemotePath)) << " to "
              << logging::serverText(net::urlForLog(next)) << " was refused";
    return false;
  }
  RemotePath = std::move(next);
  return true;
}

std::int64_t CDownloadTaskManager::getContentLength(CURLcode& code, bool freshConnection) {
  code = CURLE_OK;
  CLibcurlTool tool(share_, timings_);
  if (freshConnection) tool.setFreshConnection();
  tool.setTransferErrors(errors_);
  tool.setRequestRate(rate_);
  std::string header;
  long httpCode = 0;
  int passes = 0;
  bool redirected = true;
  while (redirected && passes < kMaxProbePasses) {
    redirected = probePass(tool, header, code, httpCode);
    ++passes;
  }
  std::int64_t length = 0;
  validator_.clear();
  redirectLoop_ = false;
  proxyRefused_ = isProxyRefusal(tool.proxyConnectCode());
  if (proxyRefused_) {
    LOG(INFO) << " [Error]: " << "the proxy refused the connection: " << tool.proxyConnectCode();
  } else if (code != CURLE_OK) {
    // Whatever arrived belongs to no file: an error page of a proxy, a cut-off answer.
  } else if (redirected) {
    redirectLoop_ = true;
    code = CURLE_TOO_MANY_REDIRECTS;  // as libcurl would say it
    LOG(INFO) << " [Error]: " << "redirected more than " << kMaxProbePasses << " times";
  } else if (httpCode >= 300 && httpCode < 400) {
    // A redirect not taken (refused, or without a Location): its page is not the file.
  } else if (httpCode >= 400) {
    // The length of an error page is not the file's: the file is not there.
    reportErrorAnswer(errors_, RemotePath, httpCode);
  } else {
    length = lengthFromHeaders(header);
    validator_ = validatorFromHeaders(header);
    if (length <= 0) {
      const std::string cause = missingLengthCause(header);
      writeRepeatable(errors_, " [Error]: the server sent " + cause);
      if (errors_ != nullptr) errors_->causeFound(RemotePath, cause);
    }
  }
  writeRepeatable(errors_, " Get Contentlength = " + std::to_string(length));
  return length;
}

errorcode CDownloadTaskManager::generateDownloadTask(const std::string& eventAction) {
  std::array<std::string, kProbeAttempts> results;
  results.fill("Null");
  std::int64_t length = 0;
  for (int attempt = 0; attempt < kProbeAttempts; ++attempt) {
    CURLcode code = CURLE_OK;
    // Only the first attempt overlaps the workers' warm-ups; a retry may reuse what they opened.
    length = getContentLength(code, attempt == 0);
    if (length > 0) {
      results[attempt] = "Success";
      break;
    }
    results[attempt] = "error:" + std::to_string(static_cast<int>(code));
    if (proxyRefused_) break;  // asking again would only send the login again
    if (redirectLoop_) break;  // a redirect cycle is no passing fault
    if (attempt + 1 < kProbeAttempts) std::this_thread::sleep_for(timings_.probeRetryPause);
  }
  if (!eventAction.empty()) {
    const std::string label = results[0] + "/" + results[1] + "/" + results[2] + "/" + results[3] + "/" + results[4];
    events_.sendEvent("GetSize", eventAction, label, false);
    writeRepeatable(errors_, " GetSize: " + eventAction + ", " + label);
  }
  if (length <= 0) {
    writeRepeatable(errors_, std::string(" [Error]: ") + "Get ContentLength Fail, tried 5 times");
    return EC_NO_CONTENT_LENGTH;
  }

  if (const errorcode fits = checkLength(length); fits != EC_SUCCESS) return fits;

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

errorcode CDownloadTaskManager::checkLength(std::int64_t length) const {
  // Each refusal names its cause for the run's summary: none of them is a failed request.
  auto refuse = [this](const std::string& cause, errorcode result) {
    LOG(INFO) << " [Error]: " << cause;
    if (errors_ != nullptr) errors_->causeFound(RemotePath, cause);
    return result;
  };
  if (expectedSize_ > 0 && length > expectedSize_) {
    return refuse("the length " + std::to_string(length) + " is beyond the published size " +
                      std::to_string(expectedSize_),
                  EC_NO_CONTENT_LENGTH);
  }
  // Before the disk is asked: a length no download can have is the server's fault, not a
  // full disk.
  if (length / kSegmentSize >= INT32_MAX) {
    return refuse("the length " + std::to_string(length) + " is beyond what a download can be", EC_NO_CONTENT_LENGTH);
  }
  std::int64_t present = 0;
  if (!platform::fileSize(LocalPath, present)) present = 0;
  const auto free = platform::freeDiskSpace(LocalPath);
  if (free && length > present && static_cast<std::uint64_t>(length - present) > *free) {
    LOG(INFO) << " [Error]: " << "the disk cannot hold " << length << " bytes, " << *free << " are free";
    return EC_NOT_ENOUGH_SPACE;
  }
  // More tasks than a task-info file may hold: the file could never be resumed.
  if (length / kSegmentSize > kMaxSegments) {
    return refuse("the length " + std::to_string(length) + " is beyond what a download can be", EC_NO_CONTENT_LENGTH);
  }
  return EC_SUCCESS;
}

bool CDownloadTaskManager::writtenForThisUrl() const {
  if (!savedSourceUrl_.empty()) return savedSourceUrl_ == sourceUrl_;
  // A file of an earlier version names only the URL its segments were fetched from.
  return std::all_of(allTasks_.begin(), allTasks_.end(),
                     [this](const auto& task) { return task->RemotePath == RemotePath; });
}

bool CDownloadTaskManager::segmentsFitTheLayout() const {
  const std::int64_t count = std::max<std::int64_t>(1, ContentLength / kSegmentSize);
  // The count is what the CDN rule measures requests against: it must be the list's.
  if (static_cast<std::int64_t>(allTasks_.size()) != count || TasksCount != count) return false;
  std::int64_t next = 0;
  for (const auto& task : allTasks_) {
    const bool last = task.get() == allTasks_.back().get();
    const std::int64_t downloaded = task->DownloadedPos;
    const std::int32_t status = task->TaskStatus;
    if (task->StartPos != (static_cast<std::int64_t>(task->TaskId) - 1) * kSegmentSize || task->StartPos != next ||
        task->EndPos != (last ? ContentLength : task->StartPos + kSegmentSize - 1) || downloaded < task->StartPos ||
        downloaded > task->EndPos || status < TASK_NEW || status > TASK_DISPATCHED ||
        (status == TASK_FINISHED && downloaded != task->EndPos)) {
      return false;
    }
    next = task->EndPos + 1;
  }
  return next == ContentLength + 1;
}

errorcode CDownloadTaskManager::checkTaskInfo() {
  CURLcode code = CURLE_OK;
  std::int64_t length = 0;
  // A passing error (a 503, a timeout) is asked again as a new download's probe is: the
  // bytes the segments count are not thrown away for one bad answer.
  for (int attempt = 0; attempt < kProbeAttempts; ++attempt) {
    length = getContentLength(code);
    if (length > 0 || proxyRefused_ || redirectLoop_) break;
    if (attempt + 1 < kProbeAttempts) std::this_thread::sleep_for(timings_.probeRetryPause);
  }
  // No length at all says nothing about the file: the segments stay for a later try.
  checkFoundNoLength_ = length <= 0;
  if (length <= 0) return EC_NO_CONTENT_LENGTH;
  if (length != ContentLength) return EC_SIZE_CHANGED;
  if (!validator_.empty() && !savedValidator_.empty() && validator_ != savedValidator_) {
    LOG(INFO) << " The file changed on the server: " << logging::serverText(savedValidator_) << " -> "
              << logging::serverText(validator_);
    return EC_SIZE_CHANGED;
  }
  if (!writtenForThisUrl()) return EC_TASKINFO_MISMATCH;
  if (checkLength(length) == EC_NO_CONTENT_LENGTH || !segmentsFitTheLayout()) return EC_TASKINFO_MISMATCH;
  // What the segments count as written must still be on the disk.
  std::int64_t written = 0;
  for (const auto& task : allTasks_) {
    const std::int64_t position = task->DownloadedPos;
    written = std::max(written, position == task->EndPos ? std::min(task->EndPos + 1, ContentLength) : position);
  }
  std::int64_t present = 0;
  if (!platform::fileSize(LocalPath, present)) present = 0;
  if (present < written) return EC_TASKINFO_MISMATCH;
  // The server may have changed the file without telling (no validator), and the file on
  // disk may hold other bytes than were counted (zeros after a power cut, a file replaced):
  // both ends of what is counted are fetched again and compared.
  switch (countedBytesMatchServer()) {
    case CountedBytes::Same: return EC_SUCCESS;
    case CountedBytes::Differ:
      LOG(INFO) << " The saved bytes differ from the file on the server: the download starts over";
      return EC_SIZE_CHANGED;
    case CountedBytes::Unknown: break;
  }
  return EC_NO_CONTENT_LENGTH;
}

CDownloadTaskManager::CountedBytes CDownloadTaskManager::countedBytesMatchServer() {
  // The first and the last segment holding counted bytes, and where those end.
  const DownloadTask* first = nullptr;
  const DownloadTask* last = nullptr;
  auto countedEnd = [this](const DownloadTask& task) {
    const std::int64_t position = task.DownloadedPos;
    return position == task.EndPos ? std::min(task.EndPos + 1, ContentLength) : position;
  };
  for (const auto& task : allTasks_) {
    if (countedEnd(*task) <= task->StartPos) continue;
    if (first == nullptr) first = task.get();
    last = task.get();
  }
  // Nothing counted, nothing to lose; a manager without the output file compares nothing.
  if (first == nullptr || output_ == nullptr) return CountedBytes::Same;
  CLibcurlTool tool(share_, timings_);
  tool.setTransferErrors(errors_);
  tool.setRequestRate(rate_);
  const std::int64_t headEnd = std::min(countedEnd(*first), first->StartPos + kCheckedBytes);
  const CountedBytes head = compareWithServer(tool, first->StartPos, headEnd);
  if (head != CountedBytes::Same) return head;
  const std::int64_t tailEnd = countedEnd(*last);
  const std::int64_t tailStart = std::max(last->StartPos, tailEnd - kCheckedBytes);
  if (last == first && tailStart < headEnd) return CountedBytes::Same;
  return compareWithServer(tool, tailStart, tailEnd);
}

CDownloadTaskManager::CountedBytes CDownloadTaskManager::compareWithServer(CLibcurlTool& tool, std::int64_t first,
                                                                           std::int64_t end) {
  std::string remote;
  std::int64_t startsAt = 0;
  std::int64_t total = -1;
  if (tool.getRange(RemotePath, first, end - 1, remote, startsAt, total) != CURLE_OK) return CountedBytes::Unknown;
  if (total >= 0 && total != ContentLength) return CountedBytes::Differ;
  // A server that ignores ranges sends the file from its start: only a check at the start
  // can use it. Any other end cannot be compared and is taken on trust (the MD5 remains).
  if (startsAt == 0 && first != 0) return CountedBytes::Same;
  if (startsAt != first) {
    // Kept for the next try, but the run's summary names why they were not resumed.
    if (errors_ != nullptr) errors_->causeFound(RemotePath, "an answer for other bytes than those asked");
    return CountedBytes::Unknown;
  }
  const std::size_t wanted = static_cast<std::size_t>(end - first);
  if (remote.size() < wanted) return CountedBytes::Unknown;
  std::string local(wanted, '\0');
  if (output_->readAt(first, local.data(), wanted) != wanted) return CountedBytes::Differ;
  return remote.compare(0, wanted, local) == 0 ? CountedBytes::Same : CountedBytes::Differ;
}

void CDownloadTaskManager::restartAll(const std::string& validator) {
  validator_ = validator;
  activeTasks_.clear();
  waitingTasks_.clear();
  for (const auto& task : allTasks_) {
    task->DownloadedPos = task->StartPos;
    task->TaskStatus = TASK_NEW;
    task->FailedAttempts = 0;
    task->RetryAt = {};
    waitingTasks_.push_back(task.get());
  }
}

errorcode CDownloadTaskManager::loadDownloadTask(const std::string& eventAction) {
  if (!taskInfoExists()) return generateDownloadTask(eventAction);
  readTaskInfo();
  const errorcode check = checkTaskInfo();
  if (check == EC_SUCCESS) {
    // The URL given now wins over the one the segments were saved with.
    for (const auto& task : allTasks_) task->RemotePath = RemotePath;
    LOG(INFO) << " Load tasks from file success!";
    return EC_SUCCESS;
  }
  // The proxy refused the check: the segments stay as they were, and asking again would
  // only send the login again.
  if (proxyRefused_) return EC_NO_CONTENT_LENGTH;
  // The saved bytes could not be compared with the server's: they stay for the next try.
  if (check == EC_NO_CONTENT_LENGTH) {
    LOG(INFO) << (checkFoundNoLength_
                      ? " The saved segments and the file are kept for the next try: the server gave no length"
                      : " The saved segments are kept: the server did not answer for their bytes");
    return EC_NO_CONTENT_LENGTH;
  }
  // Which of the two it was: the file as the server gives it now, or the saved list itself.
  LOG(INFO) << " taskinfo file error";
  LOG(INFO) << (check == EC_SIZE_CHANGED ? " The saved segments are not resumed: the server gave another file"
                                         : " The saved segments are not resumed: they do not fit this URL or the file on disk");
  clearTasks();
  return generateDownloadTask(eventAction);
}

int CDownloadTaskManager::clearTasks() {
  clearLists();
  ContentLength = 0;
  DownloadTime = 0;
  savedSourceUrl_.clear();
  savedValidator_.clear();
  return 1;
}

std::int64_t CDownloadTaskManager::addDownloadTime(std::int32_t milliseconds) {
  DownloadTime += milliseconds;
  return DownloadTime;
}
