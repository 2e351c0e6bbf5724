/*
 * Posts bodies over one libcurl handle that the constructor sets up and later requests reuse. post
 * applies what differs per request (URL, proxy, header, body), then leaves the outcome in status_
 * and response_, which the next post overwrites. If set-up stops early, initialised_ stays false
 * and every post returns CURLE_FAILED_INIT without touching the network.
 */
#include "telemetry/http_poster.h"

#include <cstdio>

#include "net/request_policy.h"

namespace weblog {
namespace {

constexpr long kConnectTimeoutSeconds = 15;
constexpr long kTotalTimeoutSeconds = 20;
constexpr long kMaxRedirects = 5;

// The format must take exactly one int; a line over 127 bytes is cut.
std::string formatCode(const char* format, int code) {
  char line[128];
  std::snprintf(line, sizeof line, format, code);
  return line;
}

}  // namespace

HttpPoster::HttpPoster(const FailureLog& failureLog) : failureLog_(failureLog) { initialise(); }

// Reports whether the option was accepted, so that the chain in initialise stops at the first
// failure. A null format keeps that failure out of the log.
bool HttpPoster::setOption(CURLcode result, const char* failureFormat) {
  if (result == CURLE_OK) return true;
  if (failureFormat) failureLog_.write(formatCode(failureFormat, result));
  return false;
}

void HttpPoster::initialise() {
  if (initialised_) return;
  handle_ = newCurlEasy();
  if (!handle_) {
    // FailureLog adds no line end, so each message brings its own.
    failureLog_.write("Failed to create CURL connection\n");
    return;
  }
  CURL* curl = handle_.get();
  // No cookie engine: nothing the collectors answer needs one, and a cookie jar beside the
  // program would carry a redirect's cookie into every later hit.
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  setTrustedRoots(curl);
  curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  if (!setOption(curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds),
                 "Failed to set connection time out [%d]\n") ||
      !setOption(curl_easy_setopt(curl, CURLOPT_TIMEOUT, kTotalTimeoutSeconds), "Failed to set time out [%d]\n") ||
      !setOption(curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &appendToString),
                 "Failed to set CURLOPT_WRITEFUNCTION [%d]\n") ||
      !setOption(curl_easy_setopt(curl, CURLOPT_WRITEDATA, &response_), "Failed to set CURLOPT_WRITEDATA [%d]\n") ||
      !setOption(curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L), "Failed to CURLOPT_FOLLOWLOCATION [%d]\n"))
    return;
  // A redirect loop must not keep a telemetry request alive.
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
  initialised_ = true;
}

// Only stores the value; the next post passes it to its PolicedRequest along with the URL.
void HttpPoster::setProxy(const std::string& proxy) {
  forcedProxy_ = proxy;
}

int HttpPoster::post(const std::string& url, const std::string& header, const std::string& body) {
  // Holds 200 until an answer replaces it, even when post fails early, so callers must look at the
  // return value before status().
  status_ = 200;
  response_.clear();
  if (!initialised_) return CURLE_FAILED_INIT;
  CURL* curl = handle_.get();
  if (const CURLcode result = curl_easy_setopt(curl, CURLOPT_URL, url.c_str()); result != CURLE_OK) return result;
  net::PolicedRequest request(curl, url, forcedProxy_);

  // libcurl does not copy the list, so a member keeps it alive through the transfer; the reset
  // frees the previous request's list.
  headers_.reset(curl_slist_append(nullptr, header.c_str()));
  if (CURLcode result = curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers_.get()); result != CURLE_OK) {
    failureLog_.write(formatCode("Failed to set CURLOPT_HTTPHEADER [%d]\n", result));
    return result;
  }
  if (CURLcode result = curl_easy_setopt(curl, CURLOPT_POST, 1L); result != CURLE_OK) {
    failureLog_.write(formatCode("Failed to set CURLOPT_POST [%d]\n", result));
    return result;
  }
  // The explicit size lets a body with NUL bytes go out whole. POSTFIELDS does not copy either:
  // the caller's body must stay unchanged until the transfer ends.
  CURLcode result = curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  if (result == CURLE_OK) result = curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
  if (result != CURLE_OK) {
    failureLog_.write(formatCode("Failed to set CURLOPT_POSTFIELDS [%d]\n", result));
    return result;
  }
  result = curl_easy_perform(curl);
  request.performed();
  // An HTTP error is not a failure here: a 404 or 500 makes post return 0 and shows only in
  // status(). After redirects this is the last answer's code.
  if (result == CURLE_OK) result = curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status_);
  if (result != CURLE_OK) {
    failureLog_.write(formatCode("Failed to perform request [%d]\n", result));
    return result;
  }
  return 0;
}

}  // namespace weblog
