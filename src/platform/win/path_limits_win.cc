#include "platform/path_limits.h"

namespace platform {

std::string pathLengthProblem(const std::string& path) {
  // The engine's narrow buffers hold MAX_PATH (260) bytes, terminating zero included.
  constexpr std::size_t kMaxPathBytes = 260;
  if (path.size() < kMaxPathBytes) return {};
  return std::to_string(path.size()) + " bytes, more than the " + std::to_string(kMaxPathBytes - 1) +
         " the system takes";
}

}  // namespace platform
