// The time limits of the download engine. The defaults are the product's; tests pass
// shorter ones. Plain values, copied into whoever needs them.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>

struct DownloadTimings {
  // A ranged request ends after this long without a byte (in whole seconds, at least
  // one), and gives up connecting after connectTimeout. A run streams for as long as
  // bytes flow: the driver's stall rules watch the rate.
  std::chrono::milliseconds requestTimeout{10000};
  std::chrono::milliseconds connectTimeout{3000};
  // The length probe and the download-page fetch, which would otherwise wait forever.
  std::chrono::milliseconds probeTimeout{15000};
  std::chrono::milliseconds pageTimeout{30000};
  // The driver: report a stall, then give up on it.
  std::chrono::milliseconds noSpeedReport{3000};
  std::chrono::milliseconds stallLimit{30000};
  // Pause between the driver's polling passes.
  std::chrono::milliseconds pollPause{10};
  // Pause between two failed length probes.
  std::chrono::milliseconds probeRetryPause{100};
  // Pause before a segment whose attempts moved nothing is tried again: doubled with each
  // such attempt in a row, up to the most.
  std::chrono::milliseconds retryPause{500};
  std::chrono::milliseconds retryPauseMost{8000};
  // The driver gives up as stalled when fewer bytes than this per second arrive over the
  // stall limit (a slow drip never ends otherwise).
  std::int64_t minimumBytesPerSecond{1024};
  // Nor can a host whose answers keep the download below a useful rate for a minute (a
  // 300 MB file would take hours): the download is stalled as well.
  std::int64_t usefulBytesPerSecond{16 * 1024};
  std::chrono::milliseconds usefulRateWindow{60000};

  std::chrono::milliseconds retryPauseAfter(std::int32_t failedAttempts) const {
    auto pause = retryPause;
    for (std::int32_t i = 1; i < failedAttempts && pause < retryPauseMost; ++i) pause *= 2;
    return std::min(pause, retryPauseMost);
  }
};
