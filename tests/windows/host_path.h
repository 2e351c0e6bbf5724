// A file of the host's build named the way a Windows program under Wine reaches it: through
// drive Z:, Wine's view of the host's root. Tests only.
#pragma once

#include <algorithm>
#include <string>

namespace windows_test {

inline std::string hostPath(std::string unixPath) {
  std::replace(unixPath.begin(), unixPath.end(), '/', '\\');
  return "Z:" + unixPath;
}

}  // namespace windows_test
