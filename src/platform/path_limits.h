// How long a path the system takes. The Windows build keeps the engine's 260-byte buffers
// (the system's MAX_PATH, terminating zero included); Linux has no such cap, only the file
// system's: a name of at most NAME_MAX bytes, a path shorter than PATH_MAX. Any thread.
#pragma once

#include <string>

namespace platform {

// Why `path` is too long for the system, for the log ("4110 bytes, more than the 4095 the
// system takes"); empty when it fits.
std::string pathLengthProblem(const std::string& path);

}  // namespace platform
