#include "download/download_impl.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <thread>

#include "config/configure.h"
#include "download/downloader.h"
#include "download/host_request_rate.h"
#include "download/tick_count.h"
#include "log/log.h"
#include "platform/checked_folder.h"
#include "platform/network_state.h"
#include "platform/path_limits.h"
#include "platform/positioned_file.h"

namespace {

constexpr double kMegabyte = 1048576.0;
constexpr std::int32_t kCdnRequestsPerSegment = 3;
// Answers refused as not the file's bytes (another range, another length, no range named)
// after which the download ends.
constexpr int kRefusedAnswerLimit = 3;

std::string formatRate(const char* format, double rate) {
  char text[64];
  std::snprintf(text, sizeof text, format, rate);
  return text;
}

}  // namespace

CDownLoadImpl::CDownLoadImpl(EventSink& events, const DownloadTimings& timings) : events_(events), timings_(timings) {}

void CDownLoadImpl::reportProgress(std::int64_t done, std::int64_t total) {
  if (progress_ != nullptr) progress_->OnDownloadProgress(done, total);
}

int CDownLoadImpl::SuperDownloadFile(const std::string& url, const std::string& localPath, const std::string&) {
  proxyRefused_ = false;
  errors_.forgetLastFailure();
  if (const std::string pathProblem = platform::pathLengthProblem(localPath);
      url.size() >= kMaxUrlBytes || !pathProblem.empty()) {
    LOG(INFO) << " [Error]: " << "url or path too long: " << url.size() << ", " << localPath.size();
    errors_.causeFound(url, url.size() >= kMaxUrlBytes
                                ? "a URL longer than " + std::to_string(kMaxUrlBytes - 1) + " bytes"
                                : "the download path is too long: " + pathProblem);
    return kFailed;
  }
  const bool cdn = isCdnUrl(url);
  // A file left by an earlier run stays whatever its size: its task-info file alone says
  // which of its bytes are good, and the downloader sizes it to the server's length.
  CDownloader downloader(url, localPath, localPath + ".xml", kWorkers, events_, timings_);
  downloader.setRequestRate(&requestRate_);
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

namespace {

// Bytes that arrived over a stretch of ticks, to hold against a least rate.
struct RateWindow {
  std::uint32_t startTick = 0;
  std::int64_t startBytes = 0;

  // Whether the stretch of `length` ms ending now brought fewer than `perSecond` bytes a
  // second; a full stretch starts the next one.
  bool tooSlow(std::uint32_t tick, std::int64_t bytes, std::chrono::milliseconds length, std::int64_t perSecond) {
    if (static_cast<std::int64_t>(tick) - static_cast<std::int64_t>(startTick) < length.count()) return false;
    const bool slow = bytes - startBytes < perSecond * length.count() / 1000;
    startTick = tick;
    startBytes = bytes;
    return slow;
  }
};

}  // namespace

int CDownLoadImpl::watch(CDownloader& downloader, bool cdn, const std::string& host) {
  const std::int64_t length = downloader.contentLength();
  const std::int32_t segments = downloader.tasksCount();
  std::int64_t lastBytes = 0;
  // What arrived, whether written or passed by (a whole-file stream re-reading what the
  // segments hold): the stall rules watch the connection, not only the file.
  std::int64_t lastArrived = 0;
  std::uint32_t lastTick = tickCount();
  std::uint32_t lastArrivalTick = lastTick;
  bool stallReported = false;
  double fastest = 0.0;
  double slowest = kSlowestRateStart;
  // A slow drip never ends on its own; nor does a host that keeps the rate below any use.
  RateWindow drip{lastTick, 0};
  RateWindow useful{lastTick, 0};
  auto stopWith = [&downloader](int result) {
    downloader.stopDownload();
    downloader.waitForController();
    return result;
  };

  for (;;) {
    if (stop_ != nullptr && stop_->load()) return stopWith(kFailed);
    if (!platform::isNetworkAliveFor(host)) return stopWith(kNetworkDown);
    if (downloader.outOfSpace()) return stopWith(kNotEnoughSpace);
    // A server that answers with other bytes than those asked does so again: waiting for
    // the stall limit would only hide what it does.
    if (errors_.refusedAnswers() >= kRefusedAnswerLimit) {
      LOG(INFO) << " [Error]: " << "the server answered " << kRefusedAnswerLimit
                << " requests with what is not the file's bytes";
      return stopWith(kFailed);
    }
    DownloadInfo info = downloader.currentInfo();
    const std::int64_t arrived = info.downloaded + info.passedBy;
    if (arrived < lastArrived || info.downloaded < lastBytes) {
      // The download started over (the file changed on the server): measured afresh.
      lastArrived = arrived;
      lastBytes = info.downloaded;
      lastTick = lastArrivalTick = info.tick;
      drip = useful = RateWindow{info.tick, arrived};
    }
    const std::int64_t idle = static_cast<std::int64_t>(info.tick) - static_cast<std::int64_t>(lastArrivalTick);
    if (arrived == lastArrived) {
      if (idle >= timings_.noSpeedReport.count() && !stallReported) {
        stallReported = true;
        events_.sendEvent("DownloaderInfo00", "NoDownloadSpeed", "", false);
      }
      if (idle >= timings_.stallLimit.count()) return stopWith(kStalled);
    } else {
      lastArrived = arrived;
      lastArrivalTick = info.tick;
    }
    // Requests that keep failing on a CDN are its own diagnosis, before the slowness they cause.
    if (cdn && info.requestTimes > kCdnRequestsPerSegment * segments) {
      LOG(INFO) << " ---cdn fail:" << info.requestTimes << " > 3 * " << segments;
      return stopWith(kCdnOverused);
    }
    if (drip.tooSlow(info.tick, arrived, timings_.stallLimit, timings_.minimumBytesPerSecond) ||
        useful.tooSlow(info.tick, arrived, timings_.usefulRateWindow, timings_.usefulBytesPerSecond)) {
      LOG(INFO) << " Download too slow: fewer than " << timings_.minimumBytesPerSecond << " bytes a second in "
                << timings_.stallLimit.count() << " ms, or " << timings_.usefulBytesPerSecond << " in "
                << timings_.usefulRateWindow.count() << " ms";
      return stopWith(kStalled);
    }
    if (info.downloaded > lastBytes) {
      const std::int64_t since = static_cast<std::int64_t>(info.tick) - static_cast<std::int64_t>(lastTick);
      if (since > 0) {
        const double rate = (info.downloaded - lastBytes) / kMegabyte / (since / 1000.0);
        fastest = std::max(fastest, rate);
        slowest = std::min(slowest, rate);
      }
      lastBytes = info.downloaded;
      lastTick = info.tick;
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
