// WebLog: the telemetry component behind IWebLog. It identifies the user against the maker's
// log server (the identity record lives in the registry), sends the two Google Analytics
// hits, the JSON data report and feedback tickets, and answers the log server's queries.
// Threads: any; each operation but the analytics hits holds the object's lock, so those
// requests go one at a time; the hits go beside them, each on a connection of its own.
#pragma once

#include <mutex>
#include <string>

#include "telemetry/failure_log.h"
#include "telemetry/http_poster.h"
#include "telemetry/i_web_log.h"
#include "telemetry/ip_geolocation.h"
#include "telemetry/web_log_environment.h"

namespace weblog {

// The data report's session id: one per process, shared by every WebLog.
std::string reportSessionId();

class WebLog final : public IWebLog {
 public:
  WebLog();
  explicit WebLog(WebLogEnvironment environment);
  WebLog(const WebLog&) = delete;
  WebLog& operator=(const WebLog&) = delete;
  ~WebLog() = default;

  int InitUser(const char** userGuid, const char** userId) override;
  int QueryTools(const char** answer, int softwareId, int languageId) override;
  int QueryDownloader(const char** answer, int softwareId, int languageId, int siteId) override;
  int ReportLog(int softwareId, const char* email, const char* content, const char* uploadId) override;
  int Feedback(int productId, const char* version, const char* email, const char* subject, const char* content,
               const char* logId) override;
  int ReportGaEvent(const char* trackingId, const char* appName, const char* appVersion, const char* category,
                    const char* action, const char* label, const char* dimensions) override;
  int SoftDataReport(const char* jsonText) override;
  int ReportGa4Event(const char* parameters) override;

  std::string logServerBaseForTesting() const;

 private:
  void fetchLogServerBase();
  void createUserLocally();
  void geolocateUnlessKnown();
  int queryLogServer(const std::string& url, const char** answer);
  void applyProxyOverride(std::size_t maxLength);
  void applyHitProxy(HttpPoster& poster) const;
  void rememberFirst(int id, const char* email);

  const WebLogEnvironment environment_;
  const FailureLog failureLog_;
  mutable std::mutex lock_;
  HttpPoster poster_;
  std::string userGuid_;
  std::string userId_;
  GeoLocation location_;
  std::string softwareIdText_;
  std::string logServerBase_;
  int firstProductId_ = 0;
  std::string firstEmail_;
  std::string queryAnswer_;
};

}  // namespace weblog
