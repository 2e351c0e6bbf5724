// What the download suites share on every system: the segment size and time limits short
// enough for tests.
#pragma once

#include <chrono>
#include <cstdint>

#include "download/download_timings.h"

namespace download_test {

inline constexpr std::int64_t kMiB = 1048576;

// Time limits short enough for tests, with room for a loaded machine; tests that need a
// request to run out of time set a shorter limit themselves.
inline DownloadTimings testTimings() {
  DownloadTimings timings;
  timings.requestTimeout = std::chrono::milliseconds(5000);
  timings.connectTimeout = std::chrono::milliseconds(5000);
  timings.probeTimeout = std::chrono::milliseconds(3000);
  timings.pageTimeout = std::chrono::milliseconds(3000);
  timings.noSpeedReport = std::chrono::milliseconds(300);
  timings.stallLimit = std::chrono::milliseconds(1500);
  timings.retryPause = std::chrono::milliseconds(10);
  timings.retryPauseMost = std::chrono::milliseconds(40);
  return timings;
}

}  // namespace download_test
