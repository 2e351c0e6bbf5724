#include "download/download_impl.h"

#include <curl/curl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <thread>

#include "config/configure.h"
#include "download/downloader.h"
#include "download/tick_count.h"
#include "log/log.h"
#include "platform/checked_folder.h"
#include "platform/network_state.h"
#include "platform/positioned_file.h"

namespace {

constexpr double kMegabyte = 1048576.0;
constexpr std::int32_t kCdnRequestsPerSegment = 3;

std::string formatRate(const char* format, double rate) {
  char text[64];
  std::snprintf(text, sizeof text, format, rate);
  return text;
}

// The host of a URL, as the network check asks for it; empty when the URL has none.
std::string urlHost(const std::string& url) {
  std::string host;
  CURLU* parsed = curl_url();
  if (parsed == nullptr) return host;
  char* text = nullptr;
  if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
      curl_url_get(parsed, CURLUPART_HOST, &text, 0) == CURLUE_OK) {
    host = text;
  }
  curl_free(text);
  curl_url_cleanup(parsed);
  return host;
}

bool fileExists(const std::string& path) { return platform::checkedFileExists(path); }

void removeFile(const std::string& path) { (void)platform::removeCheckedFile(path); }

}  // namespace

CDownLoadImpl::CDownLoadImpl(EventSink& events, const DownloadTimings& timings) : events_(events), timings_(timings) {}

void CDownLoadImpl::reportProgress(std::int64_t done, std::int64_t total) {
  if (progress_ != nullptr) progress_->OnDownloadProgress(done, total);
}

bool CDownLoadImpl::removeUnresumableFile(const std::string& url, const std::string& localPath) {
  CDownloadTaskManager probe(url, "", "", events_, nullptr, timings_);
  probe.setTransferErrors(&errors_);
  CURLcode code = CURLE_OK;
  const std::int64_t length = probe.getContentLength(code);
  if (probe.proxyRefused()) return false;
  std::int64_t size = 0;
  if (!platform::fileSize(localPath, size)) size = 0;
  // No length found says nothing about the file: it stays for the next try.
  if (length <= 0 || length == size) return true;
  // The record that counts the file's bytes goes first: a stop in between leaves a file
  // nothing counts, never a count of bytes that are gone.
  if (fileExists(localPath + ".xml")) removeFile(localPath + ".xml");
  removeFile(localPath);
  return true;
}

int CDownLoadImpl::SuperDownloadFile(const std::string& url, const std::string& localPath, const std::string&) {
  if (url.size() >= kMaxPathBytes || localPath.size() >= kMaxPathBytes) {
    LOG(INFO) << " [Error]: " << "url or path too long: " << url.size() << ", " << localPath.size();
    return kFailed;
  }
  const bool cdn = isCdnUrl(url);
  proxyRefused_ = false;
  errors_.forgetLastFailure();
  if (fileExists(localPath) && !removeUnresumableFile(url, localPath)) {
    proxyRefused_ = true;  // asking again would only send the login again
    return kFailed;
  }

  CDownloader downloader(url, localPath, localPath + ".xml", kWorkers, events_, timings_);
  downloader.setExpectedSize(expectedSize_);
  downloader.setTransferErrors(&errors_);
  const errorcode init = downloader.downloadInit(kEventAction);
  proxyRefused_ = downloader.proxyRefused();
  if (init != EC_SUCCESS) {
    downloader.stopDownload();
    downloader.waitForController();
    return init == EC_NOT_ENOUGH_SPACE ? kNotEnoughSpace : kFailed;
  }
  downloader.startDownload();
  const int result = watch(downloader, cdn, urlHost(url));
  if (result == kComplete || !downloader.outOfSpace()) return result;
  LOG(INFO) << " [Error]: " << "the disk is full";
  return kNotEnoughSpace;
}

int CDownLoadImpl::watch(CDownloader& downloader, bool cdn, const std::string& host) {
  const std::int64_t length = downloader.contentLength();
  const std::int32_t segments = downloader.tasksCount();
  std::int64_t lastBytes = 0;
  std::uint32_t lastTick = tickCount();
  bool stallReported = false;
  double fastest = 0.0;
  double slowest = kSlowestRateStart;
  // The slow-drip window: at least the minimum speed over each stall limit.
  std::uint32_t windowTick = lastTick;
  std::int64_t windowBytes = 0;
  const std::int64_t windowMinimum = timings_.minimumBytesPerSecond * timings_.stallLimit.count() / 1000;
  auto stopWith = [&downloader](int result) {
    downloader.stopDownload();
    downloader.waitForController();
    return result;
  };

  for (;;) {
    if (stop_ != nullptr && stop_->load()) return stopWith(kFailed);
    if (!platform::isNetworkAliveFor(host)) return stopWith(kNetworkDown);
    if (downloader.outOfSpace()) return stopWith(kNotEnoughSpace);
    DownloadInfo info = downloader.currentInfo();
    const std::int64_t idle = static_cast<std::int64_t>(info.tick) - static_cast<std::int64_t>(lastTick);
    if (info.downloaded == lastBytes) {
      if (idle >= timings_.noSpeedReport.count() && !stallReported) {
        stallReported = true;
        events_.sendEvent("DownloaderInfo00", "NoDownloadSpeed", "", false);
      }
      if (idle >= timings_.stallLimit.count()) return stopWith(kStalled);
    }
    if (static_cast<std::int64_t>(info.tick) - static_cast<std::int64_t>(windowTick) >= timings_.stallLimit.count()) {
      if (info.downloaded - windowBytes < windowMinimum) {
        LOG(INFO) << " Download too slow: " << info.downloaded - windowBytes << " bytes in "
                  << timings_.stallLimit.count() << " ms";
        return stopWith(kStalled);
      }
      windowTick = info.tick;
      windowBytes = info.downloaded;
    }
    if (info.downloaded > lastBytes) {
      if (idle > 0) {
        const double rate = (info.downloaded - lastBytes) / kMegabyte / (idle / 1000.0);
        fastest = std::max(fastest, rate);
        slowest = std::min(slowest, rate);
      }
      lastBytes = info.downloaded;
      lastTick = info.tick;
    }
    if (cdn && info.requestTimes > kCdnRequestsPerSegment * segments) {
      LOG(INFO) << " ---cdn fail:" << info.requestTimes << " > 3 * " << segments;
      return stopWith(kCdnOverused);
    }
    if (downloader.state() != DOWNLOAD_STOP) {
      reportProgress(info.downloaded, length);
      std::this_thread::sleep_for(timings_.pollPause);
      continue;
    }

    downloader.waitForController();
    downloader.updateDownloadInfo();
    info = downloader.currentInfo();
    if (info.downloaded < length) return kFailed;
    if (!downloader.started()) {
      reportProgress(length, length);
      return kComplete;
    }
    reportStatistics(info, cdn, slowest, fastest);
    return kComplete;
  }
}

void CDownLoadImpl::reportStatistics(const DownloadInfo& info, bool cdn, double slowest, double fastest) {
  const double average = std::floor(averageSpeed(info) / kMegabyte * 100) / 100;
  const std::string averageText = formatRate("%.1fMB/s", average);
  LOG(INFO) << " Average speed: " << averageText;
  events_.sendEvent("DownloadSpeed", cdn ? "CDN" : "Server", averageText, false);
  events_.sendEvent("DownloaderInfo", "TotalRequestTimes", std::to_string(info.requestTimes), false);
  const std::string slowestText = formatRate("%.1f MB/s", slowest);
  const std::string fastestText = formatRate("%.1f MB/s", fastest);
  events_.sendEvent("DownloaderInfo00", "DownloadRateMin", slowestText, false);
  events_.sendEvent("DownloaderInfo00", "DownloadRateMax", fastestText, false);
  LOG(INFO) << " Download speed range " << slowestText << " - " << fastestText;
}
