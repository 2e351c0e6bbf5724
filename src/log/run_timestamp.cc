/*
 * Turns a clock time into local calendar fields and zero-pads each, so that the digits line up and
 * stamps can be compared as text.
 */
#include "log/run_timestamp.h"

#include <cstdio>
#include <ctime>

namespace logging {

std::string formatRunTimestamp(std::chrono::system_clock::time_point when) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  // time_t holds whole seconds, so the fraction comes from the time point itself: 7 ms over is
  // printed as 007.
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count() % 1000;
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[96];  // room for any int the fields may hold
  std::snprintf(text, sizeof text, "%.4d%.2d%.2d%.2d%.2d%.2d%.3d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(millis));
  return text;
}

}  // namespace logging
