// The time limits of the download engine. The defaults are the product's; tests pass
// shorter ones. Plain values, copied into whoever needs them.
#pragma once

#include <chrono>

struct DownloadTimings {
  // One ranged request, whole and until connected.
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
};
