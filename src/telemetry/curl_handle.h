// What the web-log component's libcurl users share: the process-wide library start, an
// owning easy handle, the trusted roots of HTTPS and a bounded body collector.
// Any thread; a handle is used by one thread at a time.
#pragma once

#include <curl/curl.h>

#include <cstddef>
#include <memory>
#include <string>

namespace weblog {

// Bodies beyond this are refused: telemetry answers are small, and a runaway answer must not
// take the installer's memory.
inline constexpr std::size_t kMaxAnswerBytes = 4 * 1024 * 1024;

struct CurlEasyDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using CurlEasy = std::unique_ptr<CURL, CurlEasyDeleter>;

struct CurlListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using CurlList = std::unique_ptr<curl_slist, CurlListDeleter>;

// curl_global_init once per process, before the first handle.
CURLcode startCurlOnce();

// A new easy handle, or null.
CurlEasy newCurlEasy();

// The roots of the WAYLOFT_TLS_CA_FILE setting when set, else the system's CA bundle
// (platform/tls_roots.h).
CURLcode setTrustedRoots(CURL* handle);

// CURLOPT_WRITEFUNCTION that appends to the std::string given as CURLOPT_WRITEDATA and
// refuses (ends the transfer) past kMaxAnswerBytes.
std::size_t appendToString(char* data, std::size_t size, std::size_t count, void* target);

}  // namespace weblog
