/*
 * Spaces out requests by booking turns per host: reserve books one under the mutex and returns the
 * wait, which waitTurn sleeps through without the lock.
 */
#include "download/host_request_rate.h"

#include <curl/curl.h>

#include <algorithm>
#include <thread>

HostRequestRate::Clock::duration HostRequestRate::reserve(const std::string& host, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  Clock::time_point& next = nextTurn_[host];
  next = std::max(next, now);
  // With 100 ms spacing and a burst of 20, twenty calls at one instant wait 0; the next finds its
  // turn 2000 ms ahead, less 1900 ms, and waits 100 ms.
  const Clock::time_point allowed = next - spacing_ * (burst_ - 1);
  next += spacing_;
  return std::max<Clock::duration>(Clock::duration::zero(), allowed - now);
}

bool HostRequestRate::waitTurn(const std::string& url, const std::atomic<bool>* abort) {
  constexpr auto kAbortCheck = std::chrono::milliseconds(10);
  const auto due = Clock::now() + reserve(urlHost(url), Clock::now());
  // Short sleeps let a raised abort be noticed within about 10 ms; the booked turn stays taken.
  while (Clock::now() < due) {
    if (abort != nullptr && abort->load()) return false;
    std::this_thread::sleep_for(std::min<Clock::duration>(kAbortCheck, due - Clock::now()));
  }
  return abort == nullptr || !abort->load();
}

std::string urlHost(const std::string& url) {
  std::string host;
  CURLU* parsed = curl_url();
  if (parsed == nullptr) return host;
  char* text = nullptr;
  if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
      curl_url_get(parsed, CURLUPART_HOST, &text, 0) == CURLUE_OK) {
    host = text;
  }
  curl_free(text);
  curl_url_cleanup(parsed);
  return host;
}
