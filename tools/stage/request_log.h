// Every request the stage received, in arrival order, kept in memory (the newest
// `capacity` ones, within a budget for their bodies) and appended to a JSON-lines file
// when one is named. Written by the
// connection threads, read by tests and the control endpoint; every member is thread-safe.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "stage/recorded_request.h"

namespace stage {

inline constexpr std::size_t kMaxRecordedBody = 1 << 20;
// Bodies kept in memory all together; the oldest requests go first beyond it.
inline constexpr std::size_t kMaxKeptBodyBytes = 256 << 20;

class RequestLog {
 public:
  using Match = std::function<bool(const RecordedRequest&)>;

  explicit RequestLog(std::size_t capacity) : capacity_(capacity) {}
  ~RequestLog();
  RequestLog(const RequestLog&) = delete;
  RequestLog& operator=(const RequestLog&) = delete;

  // Appends to this file from now on; false when it cannot be opened.
  bool writeTo(const std::filesystem::path& file);

  // Numbers, stamps and keeps the request; returns its sequence number.
  std::uint64_t add(RecordedRequest request);

  std::vector<RecordedRequest> since(std::uint64_t sequence) const;
  void clear();
  // Waits until `count` kept requests match; true when they did before the timeout.
  bool waitFor(const Match& match, std::size_t count, std::chrono::milliseconds timeout) const;

 private:
  std::size_t countMatching(const Match& match) const;

  const std::size_t capacity_;
  mutable std::mutex mutex_;
  mutable std::condition_variable added_;
  std::deque<RecordedRequest> kept_;
  std::size_t keptBodyBytes_ = 0;
  std::uint64_t lastSequence_ = 0;
  std::FILE* file_ = nullptr;
};

}  // namespace stage
