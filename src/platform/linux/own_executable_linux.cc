#include "platform/own_executable.h"

#include <sys/prctl.h>

#include <cstdlib>
#include <string>

namespace platform {

std::filesystem::path ownExecutablePath() {
  // Started from the distributable, the running file is an unpacked copy in memory or in a
  // private folder that goes at exit; the file the user started is the program's own.
  if (const char* launchedFrom = std::getenv("WAYLOFT_LAUNCHED_FROM"); launchedFrom != nullptr && launchedFrom[0] == '/') {
    return launchedFrom;
  }
  std::error_code error;
  std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : path;
}

void nameProcessAfterOwnFile() {
  if (std::getenv("WAYLOFT_LAUNCHED_FROM") == nullptr) return;
  // The kernel keeps the first 15 bytes.
  const std::string name = ownExecutablePath().filename().string().substr(0, 15);
  if (!name.empty()) prctl(PR_SET_NAME, name.c_str(), 0, 0, 0);
}

}  // namespace platform
