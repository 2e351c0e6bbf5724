#include "telemetry/failure_log.h"

#include <cstdio>
#include <ctime>
#include <fstream>

namespace weblog {

FailureLog::FailureLog(std::filesystem::path programFolder) : path_(std::move(programFolder) / "Logs" / ".log") {}

void FailureLog::write(std::string_view message) const {
  // The stream takes the path as the system names it (wide on Windows), so a folder with
  // any characters in its name works.
  std::ofstream file(path_, std::ios::binary | std::ios::app);
  if (!file) return;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "[%u/%u/%u-%u:%u:%u] ", static_cast<unsigned>(local.tm_year + 1900),
                static_cast<unsigned>(local.tm_mon + 1), static_cast<unsigned>(local.tm_mday),
                static_cast<unsigned>(local.tm_hour), static_cast<unsigned>(local.tm_min),
                static_cast<unsigned>(local.tm_sec));
  file << stamp;
  file.write(message.data(), static_cast<std::streamsize>(message.size()));
}

}  // namespace weblog
