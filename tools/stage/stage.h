// The stand-in for the maker's services: update server, download host, collectors, log
// server and geolocation on loopback, over HTTP and HTTPS, recording every request and
// injecting faults. A test makes one, starts it (ports 0: free ports), points the
// installer's settings at environment(), and reads requests() afterwards.
// Every member may be called from any thread; start and stop from one at a time.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "stage/catalog.h"
#include "stage/environment.h"
#include "stage/faults.h"
#include "stage/request_log.h"
#include "stage/stage_options.h"

namespace stage {

enum StartResult {
  kStarted = 0,
  kAlreadyRunning = 1,
  kBindFailed = -1,       // a port could not be bound
  kTlsFilesMissing = -2,  // an HTTPS listener without usable certificate and key
  kRecordFileFailed = -3,
  kCatalogInvalid = -4,   // the data folder's catalog.json does not parse
};

class Stage {
 public:
  explicit Stage(StageOptions options = {});
  ~Stage();
  Stage(const Stage&) = delete;
  Stage& operator=(const Stage&) = delete;

  // Binds every listener and serves; a StartResult. After a stop, starts again on the
  // same ports, so URLs handed out stay valid (a way to make a service go away and return).
  int start(std::string* error = nullptr);
  // Releases held and throttled responses, ends every connection, joins every thread.
  void stop();
  bool running() const;

  std::uint16_t port(std::string_view listener) const;  // 0 for an unknown listener
  std::string baseUrl(std::string_view listener) const;  // "https://127.0.0.1:40123"
  // Where a service is reached, e.g. serviceUrl(Service::DownloadHost) + "/file.exe".
  std::string serviceUrl(Service service, bool preferTls = true) const;
  // The installer's settings that point at this stage.
  std::vector<EnvironmentLine> environment() const;
  const TlsFiles& tls() const;

  // Files of the download host, by URL path ("setup.exe" is served at "/setup.exe").
  void addFile(std::string_view name, std::string bytes, FileOptions options = {});
  // size bytes of fillPattern(seed, ...), never held in memory.
  void addPatternFile(std::string_view name, std::uint64_t size, std::uint64_t seed = 0, FileOptions options = {});
  std::string fileMd5(std::string_view name) const;  // empty for an unknown file
  void addRedirect(std::string_view path, std::string target, int status = 302);
  void addDownloadPage(std::string_view path, std::string link);

  void setDownloader(std::string key, DownloaderAnswer answer);
  void setCrossEnd(std::string id, CrossEndAnswer answer);
  void setAnswer(std::string_view path, CannedAnswer answer);
  // Merges a catalog document (docs/testing.md, "Stand-in services"); 0, or -1 with the reason.
  int loadCatalog(const std::string& json, std::string* error = nullptr);
  // Replaces ${listener}, ${md5:FILE} and ${size:FILE} as answers do.
  std::string expand(const std::string& text) const;

  // Faults for a URL path, or for kEveryPath; they apply to responses already running.
  void setFaults(std::string_view path, const Faults& faults);
  void clearFaults(std::string_view path);
  void clearAllFaults();

  std::vector<RecordedRequest> requests() const;
  std::vector<RecordedRequest> requestsTo(std::string_view path) const;
  void clearRequests();
  // Waits until `count` recorded requests went to `path`; true when they did in time.
  bool waitForRequests(std::string_view path, std::size_t count, std::chrono::milliseconds timeout) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace stage
