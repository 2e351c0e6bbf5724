#include "telemetry/failure_log.h"

#include <cstdio>
#include <ctime>
#include <memory>

namespace weblog {

FailureLog::FailureLog(std::filesystem::path programFolder) : path_(std::move(programFolder) / "Logs" / ".log") {}

void FailureLog::write(std::string_view message) const {
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path_.c_str(), "ab"), &std::fclose);
  if (!file) return;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::fprintf(file.get(), "[%u/%u/%u-%u:%u:%u] ", static_cast<unsigned>(local.tm_year + 1900),
               static_cast<unsigned>(local.tm_mon + 1), static_cast<unsigned>(local.tm_mday),
               static_cast<unsigned>(local.tm_hour), static_cast<unsigned>(local.tm_min),
               static_cast<unsigned>(local.tm_sec));
  std::fwrite(message.data(), 1, message.size(), file.get());
}

}  // namespace weblog
