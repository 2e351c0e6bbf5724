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

bool reopenFile() {
  el::Logger* logger = el::Loggers::getLogger("default", false);
  if (logger == nullptr) return false;
  const std::string path = logger->typedConfigurations()->filename(el::Level::Info);
  el::base::type::fstream_t* stream = logger->typedConfigurations()->fileStream(el::Level::Info);
  if (path.empty() || stream == nullptr || !platform::createPrivateFile(path)) return false;
  // The library keeps one stream per file name, so the stream itself is pointed at the new
  // file, under the lock each line is written with.
  logger->acquireLock();
  stream->close();
  stream->open(path, std::ios::out | std::ios::app | std::ios::binary);
  const bool open = stream->is_open();
  logger->releaseLock();
  return open;
}

void setStandardOutputCopy(bool on) {
  standardOutputCopy = on;
  el::Loggers::reconfigureLogger("default", el::ConfigurationType::ToStandardOutput, on ? "true" : "false");
}

}  // namespace logging
