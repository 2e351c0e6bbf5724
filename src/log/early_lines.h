// Lines logged before the log has its file are not lost: the library still prints them on
// the standard output, and they are also kept in memory (the first kEarlyLineLimit of
// them) and written, in the run's line format, at the head of the file that configure()
// names. Lines after the limit are counted and the count is written instead.
#pragma once

#include <cstddef>
#include <string>

namespace logging {

class LogFile;

inline constexpr std::size_t kEarlyLineLimit = 256;

// Starts keeping lines; called once while the library's storage is set up.
bool keepEarlyLines();

// Appends the kept lines to the file and stops keeping lines; later calls write nothing.
void writeEarlyLines(LogFile& file);

}  // namespace logging
