#include "log/log.h"

#include <atomic>

#include "log/early_lines.h"
#include "platform/file_system.h"

INITIALIZE_EASYLOGGINGPP

namespace {
// In this file so that it runs after the library's storage above exists.
const bool keepingEarlyLines = logging::keepEarlyLines();
std::atomic<bool> standardOutputCopy{true};
}  // namespace

namespace logging {

void configure(const std::string& logFilePath) {
  // The log names hosts, folders and proxies of this user: nobody else reads it. A link in its
  // place leaves the run without a log file rather than writing through it.
  if (!platform::createPrivateFile(logFilePath)) return;
  el::Configurations configuration;
  configuration.setToDefault();
  const char* copy = standardOutputCopy ? "true" : "false";
  configuration.set(el::Level::Global, el::ConfigurationType::ToStandardOutput, copy);
  configuration.set(el::Level::Info, el::ConfigurationType::Format, kLineFormat);
  configuration.set(el::Level::Info, el::ConfigurationType::Enabled, "true");
  configuration.set(el::Level::Info, el::ConfigurationType::ToFile, "true");
  configuration.set(el::Level::Info, el::ConfigurationType::ToStandardOutput, copy);
  configuration.set(el::Level::Info, el::ConfigurationType::Filename, logFilePath);
  el::Loggers::reconfigureLogger("default", configuration);
  writeEarlyLines(logFilePath);
}

void setStandardOutputCopy(bool on) {
  standardOutputCopy = on;
  el::Loggers::reconfigureLogger("default", el::ConfigurationType::ToStandardOutput, on ? "true" : "false");
}

}  // namespace logging
