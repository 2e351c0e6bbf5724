// The logs of earlier runs: each start writes a new file beside the download, so the folder
// keeps only the newest few. Files are told by their names: the run's own name with another
// seventeen-digit time stamp in it. Any thread.
#pragma once

#include <cstddef>
#include <string>

namespace logging {

inline constexpr std::size_t kKeptRunLogs = 5;

// Removes the oldest run logs beside logFilePath until `keep` are left, that one counted.
void pruneRunLogs(const std::string& logFilePath, std::size_t keep = kKeptRunLogs);

}  // namespace logging
