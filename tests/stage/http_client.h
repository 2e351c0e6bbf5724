// A small libcurl client for the stage's tests: one request, its status, headers and
// body, and how long it took. Each call uses its own easy handle; any thread.
#pragma once

#include <curl/curl.h>

#include <chrono>
#include <string>
#include <vector>

namespace stage_test {

struct HttpRequest {
  std::string url;
  std::string method = "GET";  // "HEAD" sends no body back
  std::string range;           // CURLOPT_RANGE, e.g. "0-99"
  std::string body;            // sent as POST data when method is "POST"
  std::vector<std::string> headers;
  std::vector<std::string> resolve;  // CURLOPT_RESOLVE entries, "host:port:address"
  std::string caFile;          // trusted roots for HTTPS; empty: none (verification fails)
  bool followRedirects = false;
  long maxRedirects = 5;
  std::chrono::milliseconds timeout{10000};
};

struct HttpResult {
  CURLcode code = CURLE_OK;
  long status = 0;
  std::string headerText;  // every header block received, in order
  std::string body;
  std::chrono::milliseconds elapsed{0};
  long redirects = 0;

  // Value of a header of the last response, compared without case; empty when absent.
  std::string header(const std::string& name) const;
};

HttpResult perform(const HttpRequest& request);

}  // namespace stage_test
