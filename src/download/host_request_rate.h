// HostRequestRate: a bound on how fast requests go to one host, at most kBurst at once and
// then one per spacing. Every request loop of a download (the length probe and its
// redirects, ranged requests and their retries, the resume check) draws from the one its
// driver owns, so a redirect cycle, a retry storm or a host that answers in tiny pieces
// cannot turn into hundreds of requests a second. Thread-safe.
#pragma once

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>

class HostRequestRate {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr auto kSpacing = std::chrono::milliseconds(100);
  static constexpr int kBurst = 20;

  explicit HostRequestRate(Clock::duration spacing = kSpacing, int burst = kBurst)
      : spacing_(spacing), burst_(burst) {}

  // Takes the next turn of the host at `now`; how long its request has to wait for it.
  Clock::duration reserve(const std::string& host, Clock::time_point now);
  // Waits for a turn of url's host; false, at once, when abort is raised meanwhile.
  bool waitTurn(const std::string& url, const std::atomic<bool>* abort = nullptr);

 private:
  Clock::duration spacing_;
  int burst_;
  std::mutex mutex_;
  // Per host, when the turn after the last one taken falls due (the burst aside).
  std::map<std::string, Clock::time_point> nextTurn_;
};

// The host of a URL; empty when the URL has none.
std::string urlHost(const std::string& url);
