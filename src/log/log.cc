#include "log/log.h"

#include <atomic>

#include "log/early_lines.h"
#include "log/log_file.h"
#include "log/run_logs.h"
#include "platform/file_system.h"

INITIALIZE_EASYLOGGINGPP

namespace {
// In this file so that it runs after the library's storage above exists.
const bool keepingEarlyLines = logging::keepEarlyLines();
std::atomic<bool> standardOutputCopy{true};

// The run's file is written here rather than by the library, which knows no size cap and
// no room set aside for a full disk.
class FileDispatch : public el::LogDispatchCallback {
 public:
  logging::LogFile file;

 protected:
  void handle(const el::LogDispatchData* data) override {
    const el::LogMessage* message = data->logMessage();
    if (message->level() != el::Level::Info || message->logger()->id() != "default") return;
    file.write(message->logger()->logBuilder()->build(message, true),
               message->verboseLevel() == logging::kLastLineMark ? logging::LineKind::kLast
                                                                 : logging::LineKind::kOrdinary);
  }
};

constexpr const char* kFileDispatchId = "wayloft-run-file";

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
  configuration.set(el::Level::Info, el::ConfigurationType::ToFile, "false");
  configuration.set(el::Level::Info, el::ConfigurationType::ToStandardOutput, copy);
  el::Helpers::installLogDispatchCallback<FileDispatch>(kFileDispatchId);
  auto* dispatch = el::Helpers::logDispatchCallback<FileDispatch>(kFileDispatchId);
  if (!dispatch->file.open(logFilePath)) return;
  el::Loggers::reconfigureLogger("default", configuration);
  writeEarlyLines(dispatch->file);
  pruneRunLogs(logFilePath);
}

bool reopenFile() {
  auto* dispatch = el::Helpers::logDispatchCallback<FileDispatch>(kFileDispatchId);
  return dispatch != nullptr && dispatch->file.reopen();
}

void setStandardOutputCopy(bool on) {
  standardOutputCopy = on;
  el::Loggers::reconfigureLogger("default", el::ConfigurationType::ToStandardOutput, on ? "true" : "false");
}

}  // namespace logging
