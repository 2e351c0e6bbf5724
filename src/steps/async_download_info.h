// AsyncGetCbsInfoThreadFunc: a second after the main window's start, the update server is
// asked for the <Downloader> document; the answer is parsed unless the install thread has
// started meanwhile (then the install thread's own query and parse decide). Runs once, on
// its own thread.
#pragma once

#include <atomic>
#include <chrono>

#include "config/configure.h"
#include "config/download_info_query.h"

struct AsyncDownloadInfo {
  CConfigure* configure = nullptr;
  const std::atomic<bool>* installStarted = nullptr;
  DownloadInfoQuery query;
  std::chrono::milliseconds startDelay{1000};
};

// Returns 0.
int AsyncGetCbsInfoThreadFunc(const AsyncDownloadInfo& info);
