// What the segment requests of one download share through libcurl's share interface:
// open connections, TLS sessions and resolved names, so that a worker's next request
// reuses a connection instead of opening (and for HTTPS, negotiating) a new one.
// Any thread; it must outlive every easy handle attached to it.
#pragma once

#include <curl/curl.h>

#include <array>
#include <mutex>

class CurlShare {
 public:
  CurlShare();
  CurlShare(const CurlShare&) = delete;
  CurlShare& operator=(const CurlShare&) = delete;
  ~CurlShare();

  CURLSH* handle() const { return share_; }

 private:
  static void lock(CURL* easy, curl_lock_data data, curl_lock_access access, void* self);
  static void unlock(CURL* easy, curl_lock_data data, void* self);

  std::array<std::mutex, CURL_LOCK_DATA_LAST> locks_;
  CURLSH* share_ = nullptr;
};
