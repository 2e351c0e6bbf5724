// The command line of corvane-fetch. Main thread only.
#pragma once

#include <optional>
#include <string>

struct FetchOptions {
  std::string url;
  std::string file;
  std::string md5;      // checked after the download when not empty
  std::string logFile;  // the engine's log; none when empty
  bool progress = true;
  bool events = false;  // print funnel events on the standard error
};

inline constexpr const char* kFetchUsage =
    "usage: corvane-fetch [--md5 HEX] [--log FILE] [--no-progress] [--events] URL FILE\n"
    "Downloads URL into FILE with ten segmented connections, resuming from FILE.xml.\n"
    "Exit status: 0 done, 1 failed, 2 network down, 3 stalled, 4 CDN overused, 5 MD5 mismatch, 6 disk full, 64 usage.\n";

// Absent (with the reason in error) when the arguments do not make a valid command.
std::optional<FetchOptions> parseFetchOptions(int argc, char** argv, std::string& error);
