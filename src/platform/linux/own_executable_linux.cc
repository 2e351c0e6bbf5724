#include "platform/own_executable.h"

#include <cstdlib>

namespace platform {

std::filesystem::path ownExecutablePath() {
  // Started from the distributable, the running file is an unpacked copy in a private folder
  // that goes at exit; the file the user started is the program's own.
  if (const char* launchedFrom = std::getenv("WAYLOFT_LAUNCHED_FROM"); launchedFrom != nullptr && launchedFrom[0] == '/') {
    return launchedFrom;
  }
  std::error_code error;
  std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : path;
}

}  // namespace platform
