// The progress line of corvane-fetch on a terminal: a bar, the percentage, the bytes and
// the current rate, redrawn in place at most ten times a second. Called on the driver's
// thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>

#include "download/progress_receiver.h"

class ProgressBar : public DownloadProgressReceiver {
 public:
  explicit ProgressBar(std::FILE* terminal) : terminal_(terminal) {}
  void OnDownloadProgress(std::int64_t done, std::int64_t total) override;
  // Ends the line, if one was drawn.
  void finish();

 private:
  using Clock = std::chrono::steady_clock;

  std::FILE* terminal_;
  Clock::time_point lastDraw_{};
  Clock::time_point rateSince_ = Clock::now();
  std::int64_t rateBytes_ = 0;
  double rate_ = 0;
  bool drawn_ = false;
};
