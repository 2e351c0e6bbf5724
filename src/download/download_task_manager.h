// CDownloadTaskManager: one remote file cut into 1 MiB segments. It probes the file's
// length (following redirects and reporting the CDN cache status), splits the file,
// validates a reloaded list, and keeps the progress in the task-info file beside the
// partial download. loadDownloadTask runs on the thread that initialises the download;
// afterwards the controller thread alone uses the manager.
#pragma once

#include <curl/curl.h>

#include <cstdint>
#include <string>

#include "download/download_timings.h"
#include "download/task_manager.h"
#include "telemetry/event_sink.h"

class CLibcurlTool;
class CurlShare;
class HostRequestRate;
class TransferErrors;
namespace platform {
class PositionedFile;
}

class CDownloadTaskManager : public CTaskManager {
 public:
  static constexpr std::int64_t kSegmentSize = 1048576;
  static constexpr int kProbeAttempts = 5;
  // A redirect chain longer than this ends the probe with no length. The probe follows the
  // redirects itself, one request each; libcurl follows none of them.
  static constexpr int kMaxProbePasses = 10;
  // The most segments a download may have (64 GiB), and so the largest task-info file read.
  static constexpr std::int64_t kMaxSegments = 65536;
  static constexpr std::int64_t kMaxTaskInfoBytes = 64 * 1048576;
  // Bytes compared at each end of what a resumed list counts as written.
  static constexpr std::int64_t kCheckedBytes = 1024;

  CDownloadTaskManager(std::string remotePath, std::string localPath, std::string taskInfoPath, EventSink& events,
                       CurlShare* share = nullptr, const DownloadTimings& timings = {});

  // The probe: the file's length after following the redirects, 0 when none was found;
  // code gets the libcurl result of the last pass. A fresh connection keeps the probe off
  // the ones the workers open meanwhile; a retry takes any idle one instead, as a server that
  // limits connections per client may refuse one more.
  std::int64_t getContentLength(CURLcode& code, bool freshConnection = true);
  // Probe (up to five times) and split. The action names the "GetSize" event; empty sends none.
  // A length the disk cannot hold, or beyond the expected size, makes no task.
  errorcode generateDownloadTask(const std::string& eventAction);
  // The list of the task-info file when it still fits the remote file, else a new one.
  errorcode loadDownloadTask(const std::string& eventAction);
  // Whether the reloaded list may be resumed: written for this URL and this version of the
  // file (length, and validator when the server gives one), every segment in the layout
  // with its values in range, and the output file holding every byte they count as written.
  errorcode checkTaskInfo();

  // The largest length the server may give (the published size); 0: none is known.
  void setExpectedSize(std::int64_t size) { expectedSize_ = size; }
  // Where failed probes and the lines every retry repeats are logged; none: straight to the log.
  void setTransferErrors(TransferErrors* errors) { errors_ = errors; }
  // Whether the last probe was refused by the proxy (its CONNECT answered 407 or 403).
  bool proxyRefused() const { return proxyRefused_; }
  // The output file, whose counted bytes a resume compares with the server's and which is
  // synced before each save; none (a manager that only probes): nothing is compared.
  void setOutputFile(platform::PositionedFile* output) { output_ = output; }
  // The bound every request of this manager waits for; none: unbounded.
  void setRequestRate(HostRequestRate* rate) { rate_ = rate; }
  // The file's validator as the last probe saw it (ETag, else Last-Modified); empty: none.
  const std::string& validator() const { return validator_; }
  // The file changed on the server: every segment starts over, under its new validator.
  // Controller thread, while no request runs.
  void restartAll(const std::string& validator);

  // Both always 1. writeTaskInfo replaces the file atomically (a failed save is logged); the
  // positions it saves count only bytes whose writes have returned and that the output file
  // has put on the disk first, so neither a kill nor a power cut leaves a file that counts
  // bytes the disk does not hold. readTaskInfo refuses a file larger than kMaxTaskInfoBytes
  // or with more than kMaxSegments tasks before building anything from it.
  int readTaskInfo();
  int writeTaskInfo();
  bool taskInfoExists() const;
  int clearTasks();

  std::int64_t addDownloadTime(std::int32_t milliseconds);

  const std::string& remotePath() const { return RemotePath; }
  const std::string& localPath() const { return LocalPath; }
  const std::string& taskInfoPath() const { return taskInfoPath_; }
  std::int64_t contentLength() const { return ContentLength; }
  std::int64_t downloadTime() const { return DownloadTime; }

 private:
  // One header probe of RemotePath: reports the CDN status, gives the HTTP status; true and the next URL in
  // RemotePath when the answer redirects.
  bool probePass(CLibcurlTool& tool, std::string& header, CURLcode& code, long& httpCode);
  std::string taskInfoText() const;
  bool segmentsFitTheLayout() const;
  bool writtenForThisUrl() const;
  // Whether the first and last kCheckedBytes counted as written are what the server has now.
  enum class CountedBytes { Same, Differ, Unknown };
  CountedBytes countedBytesMatchServer();
  CountedBytes compareWithServer(CLibcurlTool& tool, std::int64_t first, std::int64_t end);
  errorcode checkLength(std::int64_t length) const;

  std::string taskInfoPath_;
  std::string RemotePath;
  std::string LocalPath;
  std::int64_t ContentLength = 0;
  std::int64_t DownloadTime = 0;
  // The URL this manager was made for, before redirects, and the file's validator as the
  // last probe saw it; both are kept in the task-info file (elements older readers skip).
  std::string sourceUrl_;
  std::string validator_;
  std::string savedSourceUrl_;
  std::string savedValidator_;
  std::int64_t expectedSize_ = 0;
  bool proxyRefused_ = false;
  bool redirectLoop_ = false;
  // The last check of the saved segments found no length at all (not another one).
  bool checkFoundNoLength_ = false;
  bool taskInfoSaveFailed_ = false;
  platform::PositionedFile* output_ = nullptr;
  HostRequestRate* rate_ = nullptr;
  EventSink& events_;
  TransferErrors* errors_ = nullptr;
  CurlShare* share_;
  DownloadTimings timings_;
};
