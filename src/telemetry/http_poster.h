// HttpPoster: the web-log component's POST utility, one libcurl easy handle kept for the
// object's life (no cookie engine, TLS verification, 15 s connect and 20 s total time-outs, redirects)
// with every set-up or transfer failure written to the failure log.
// Not thread-safe: its owner (WebLog) makes requests one at a time.
#pragma once

#include <string>

#include "telemetry/curl_handle.h"
#include "telemetry/failure_log.h"

namespace weblog {

class HttpPoster {
 public:
  // Initialises at once.
  explicit HttpPoster(const FailureLog& failureLog);
  HttpPoster(const HttpPoster&) = delete;
  HttpPoster& operator=(const HttpPoster&) = delete;

  bool initialised() const { return initialised_; }

  // Used by every later request of this object instead of the system's proxy.
  void setProxy(const std::string& proxy);

  // 0 when the request was performed (whatever its status), else the libcurl code.
  // `header` is one header line; an empty one adds nothing.
  int post(const std::string& url, const std::string& header, const std::string& body);

  long status() const { return status_; }
  const std::string& response() const { return response_; }

 private:
  void initialise();
  bool setOption(CURLcode result, const char* failureFormat);

  const FailureLog& failureLog_;
  CurlEasy handle_;
  CurlList headers_;
  std::string forcedProxy_;
  bool initialised_ = false;
  long status_ = 200;
  std::string response_;
};

}  // namespace weblog
