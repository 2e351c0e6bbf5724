// The installer's log: easylogging++'s logger "default", written with LOG(INFO) << ...
// from any thread. configure() is made once per run by the main window; lines logged
// before it are kept and written at the head of the run's file (see early_lines.h).
#pragma once

#include <easylogging++.h>

#include <string>

namespace logging {

inline constexpr const char* kLineFormat = "%datetime--[Thread](%thread) %msg";

// Carried in the verbose-level field of an information line (which the format does not print)
// to mark it as one of the run's last lines.
inline constexpr el::base::type::VerboseLevel kLastLineMark = 9;

// Points the information level of the logger "default" at the run's log file and, while the
// standard-output copy is on, at the standard output, with the format above; the library's
// defaults stay for other levels.
void configure(const std::string& logFilePath);

// After the log file's folder was removed (and made again), the following lines go to a new
// file of the same name, rather than on into the removed one; false when it cannot be made.
bool reopenFile();

// The copy of every line on the standard output (the debug console). On until switched off;
// takes effect at once for every level, and configure() keeps it. The entry switches it off
// unless started with "debug".
void setStandardOutputCopy(bool on);

}  // namespace logging

// A line that says how the run ended (the message box shown, the failure summary): written like
// LOG(INFO), and taken by the run's file past its cap and out of the room it keeps for a full
// disk, where ordinary lines are left out.
#define LOG_LAST_LINE                                                                                   \
  el::base::Writer(el::Level::Info, __FILE__, __LINE__, ELPP_FUNC, el::base::DispatchAction::NormalLog, \
                   logging::kLastLineMark)                                                              \
      .construct(1, el::base::consts::kDefaultLoggerId)
