// The run's time stamp, which names its log file: local time as seventeen digits,
// year to milliseconds ("%.4d%.2d%.2d%.2d%.2d%.2d%.3d").
#pragma once

#include <chrono>
#include <string>

namespace logging {

std::string formatRunTimestamp(std::chrono::system_clock::time_point when);

}  // namespace logging
