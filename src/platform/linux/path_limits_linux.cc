/*
 * Checks a path against the system's length limits and describes the first one it breaks, or
 * returns an empty string. The whole path is measured first, then each name between slashes.
 * Lengths are in bytes, not characters.
 */
#include "platform/path_limits.h"

#include <limits.h>
#include <unistd.h>

#include <filesystem>
#include <string_view>

namespace platform {
namespace {

// The longest name the file system of `path` takes: that of its nearest existing folder.
long longestName(const std::string& path) {
  std::filesystem::path folder = std::filesystem::path(path).parent_path();
  while (!folder.empty() && ::access(folder.c_str(), F_OK) != 0 && folder != folder.parent_path()) {
    folder = folder.parent_path();
  }
  // A bare file name has no parent folder and gets NAME_MAX, as does a folder for which pathconf
  // reports no limit.
  const long longest = folder.empty() ? -1 : ::pathconf(folder.c_str(), _PC_NAME_MAX);
  return longest > 0 ? longest : NAME_MAX;
}

}  // namespace

std::string pathLengthProblem(const std::string& path) {
  // PATH_MAX counts the terminating zero.
  if (path.size() >= PATH_MAX) {
    return std::to_string(path.size()) + " bytes, more than the " + std::to_string(PATH_MAX - 1) +
           " the system takes";
  }
  const long longest = longestName(path);
  std::string_view rest = path;
  // "/a/b" is cut into "", "a" and "b"; empty names pass.
  while (!rest.empty()) {
    const std::size_t slash = rest.find('/');
    const std::string_view name = rest.substr(0, slash);
    if (static_cast<long>(name.size()) > longest) {
      return "a name of " + std::to_string(name.size()) + " bytes, more than the " + std::to_string(longest) +
             " the file system takes";
    }
    rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
  }
  return {};
}

}  // namespace platform
