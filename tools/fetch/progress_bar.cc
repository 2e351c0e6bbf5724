/*
 * Draws the progress line over itself with a carriage return, dropping updates that come too soon
 * after the last drawing. finish() moves to a new line, so that later messages do not land on the
 * bar.
 */
#include "progress_bar.h"

#include <algorithm>
#include <string>

namespace {

constexpr auto kRedrawEvery = std::chrono::milliseconds(100);
constexpr int kBarWidth = 30;
constexpr double kMebibyte = 1048576.0;

}  // namespace

void ProgressBar::OnDownloadProgress(std::int64_t done, std::int64_t total) {
  const Clock::time_point now = Clock::now();
  if (now - lastDraw_ < kRedrawEvery) return;
  lastDraw_ = now;
  // The engine counts one byte per segment more than the file holds.
  done = std::clamp<std::int64_t>(done, 0, total);
  const double seconds = std::chrono::duration<double>(now - rateSince_).count();
  if (seconds >= 1.0) {
    // Averages over at least one second: 5 MiB more in 1.25 s shows as 4.0 MiB/s until the next
    // measurement.
    rate_ = (done - rateBytes_) / kMebibyte / seconds;
    rateBytes_ = done;
    rateSince_ = now;
  }
  const double fraction = total > 0 ? static_cast<double>(done) / total : 0.0;
  // The clamp above keeps this within 0 to 30, so neither string length goes negative; half done
  // gives 15 of each.
  const int filled = static_cast<int>(fraction * kBarWidth);
  const std::string bar = std::string(filled, '#') + std::string(kBarWidth - filled, '.');
  std::fprintf(terminal_, "\r[%s] %5.1f%%  %.1f / %.1f MiB  %.1f MiB/s ", bar.c_str(), fraction * 100,
               done / kMebibyte, total / kMebibyte, rate_);
  std::fflush(terminal_);
  drawn_ = true;
}

void ProgressBar::finish() {
  if (drawn_) std::fputc('\n', terminal_);
  drawn_ = false;
}
