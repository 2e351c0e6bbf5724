// One request as the stage recorded it. Portable: the Windows suites read the host stage's
// record into the same structure (tests/windows/remote_stage.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace stage {

using NameValues = std::vector<std::pair<std::string, std::string>>;

struct RecordedRequest {
  std::uint64_t sequence = 0;  // 1 for the first request
  std::string time;            // UTC, "2026-12-15T09:05:07.042Z"
  std::string listener;        // name of the listener that took it
  std::string scheme;          // "http" or "https"
  std::string remoteAddress;
  int remotePort = 0;  // with the address, tells the client's connections apart
  std::string method;
  std::string target;  // as sent: path and query, still encoded
  std::string path;    // decoded
  std::string query;   // as sent, without "?"
  NameValues params;   // decoded query parameters
  NameValues headers;
  std::string body;            // the first kMaxRecordedBody bytes
  std::uint64_t bodySize = 0;  // the whole body's size
  int rejectedStatus = 0;      // the request was refused before any service saw it

  // First header of that name, compared without case; empty when absent.
  std::string header(std::string_view name) const;
  // First decoded query parameter of that name; empty when absent.
  std::string param(std::string_view name) const;
  // One line of JSON, without line end (request_log.cc: the stage's own side).
  std::string toJson() const;
};

}  // namespace stage
