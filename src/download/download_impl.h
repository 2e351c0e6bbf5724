// CDownLoadImpl: what the install workflow calls to get a file onto the disk and check it.
// SuperDownloadFile runs one whole download with ten workers, watches it (network state,
// stalls, too many requests against a CDN), reports progress and statistics; checkMD5
// digests the file and writes its verification record. Both run on the caller's thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "download/download_timings.h"
#include "download/host_request_rate.h"
#include "download/progress_receiver.h"
#include "download/transfer_errors.h"
#include "telemetry/event_sink.h"

class CDownloader;
struct DownloadInfo;

class CDownLoadImpl {
 public:
  static constexpr int kWorkers = 10;
  static constexpr const char* kEventAction = "Download";
  // URLs must fit the original's 260-byte buffer, terminating zero included; paths, what the
  // system takes (platform/path_limits.h).
  static constexpr std::size_t kMaxUrlBytes = 260;
  static constexpr double kSlowestRateStart = 102400.0;

  // Results of SuperDownloadFile.
  static constexpr int kComplete = 1;
  static constexpr int kFailed = -1;
  static constexpr int kNetworkDown = -2;
  static constexpr int kStalled = -3;
  static constexpr int kCdnOverused = -4;
  // Beyond the install workflow's -5: the disk cannot hold the file.
  static constexpr int kNotEnoughSpace = -6;

  explicit CDownLoadImpl(EventSink& events, const DownloadTimings& timings = {});

  // The receiver of OnDownloadProgress; none by default.
  void setProgressReceiver(DownloadProgressReceiver* receiver) { progress_ = receiver; }
  // A flag that, once raised, stops a running download with -1 (its files stay for a later
  // run); none by default. The flag must outlive the calls.
  void setStopFlag(const std::atomic<bool>* stop) { stop_ = stop; }
  // The published size of the next downloads; a server length beyond it fails them. 0: none.
  void setExpectedSize(std::int64_t size) { expectedSize_ = size; }
  // Whether the last download failed because the proxy refused to connect.
  bool proxyRefused() const { return proxyRefused_; }

  // How the last failed request of this driver's downloads failed; none when none did.
  std::optional<TransferFailure> lastTransferFailure() const { return errors_.lastFailure(); }
  // Logs how often each folded line came since the last call (also done when the driver goes).
  void flushRepeatedLines() { errors_.flush(); }

  // Downloads url into localPath, resuming from the task-info file beside it when that still
  // fits the file on the server. The MD5 is not used here (checkMD5 is).
  int SuperDownloadFile(const std::string& url, const std::string& localPath, const std::string& md5);

  // 1 when the file's digest equals md5 or md5Extra (in any case), else 0. Writes the
  // verification record (filePath + ".db"): version, "###", the digest.
  int checkMD5(const std::string& filePath, const std::string& md5, const std::string& md5Extra,
               const std::string& version);
  // The same with the digest already taken (of the bytes held to be run).
  int checkMD5Digest(const std::string& filePath, const std::string& digest, const std::string& md5,
                     const std::string& md5Extra, const std::string& version);

 private:
  int watch(CDownloader& downloader, bool cdn, const std::string& host);
  void reportStatistics(const DownloadInfo& info, bool cdn, double slowest, double fastest);
  void reportProgress(std::int64_t done, std::int64_t total);

  EventSink& events_;
  DownloadTimings timings_;
  DownloadProgressReceiver* progress_ = nullptr;
  const std::atomic<bool>* stop_ = nullptr;
  std::int64_t expectedSize_ = 0;
  bool proxyRefused_ = false;
  // Failed requests and lines each retry repeats, folded for all downloads of this driver.
  TransferErrors errors_;
  // Requests to each host, bounded across all downloads and attempts of this driver.
  HostRequestRate requestRate_;
};

// Lower-case hexadecimal MD5 of the file's bytes; the digest of nothing when it cannot be read.
std::string fileMd5Hex(const std::string& path);
