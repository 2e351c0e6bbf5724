#include "log/log.h"

#include "log/early_lines.h"

INITIALIZE_EASYLOGGINGPP

namespace {
// In this file so that it runs after the library's storage above exists.
const bool keepingEarlyLines = logging::keepEarlyLines();
}  // namespace

namespace logging {

void configure(const std::string& logFilePath) {
  el::Configurations configuration;
  configuration.setToDefault();
  configuration.set(el::Level::Info, el::ConfigurationType::Format, kLineFormat);
  configuration.set(el::Level::Info, el::ConfigurationType::Enabled, "true");
  configuration.set(el::Level::Info, el::ConfigurationType::ToFile, "true");
  configuration.set(el::Level::Info, el::ConfigurationType::ToStandardOutput, "true");
  configuration.set(el::Level::Info, el::ConfigurationType::Filename, logFilePath);
  el::Loggers::reconfigureLogger("default", configuration);
  writeEarlyLines(logFilePath);
}

}  // namespace logging
