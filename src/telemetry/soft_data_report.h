// The JSON data report the web-log component sends to the maker's analytics collector: the
// caller's flat input mapped onto the report's "common", "start", "actions" and "monitor"
// objects. Pure functions; any thread.
#pragma once

#include <cstdint>
#include <string>

namespace weblog {

struct SoftDataFacts {
  std::string macAddress;  // may be empty
  std::string sessionId;
  std::string osDescription;
  std::int64_t timestampMs = 0;
};

// Any input is accepted: unreadable JSON or missing members take their defaults. The result
// is indented and ends with a line break.
std::string buildSoftDataReport(const std::string& jsonText, const SoftDataFacts& facts);

}  // namespace weblog
