#include "platform/file_system.h"

#include <sys/statvfs.h>

#include <filesystem>
#include <system_error>

namespace platform {

std::string longPathForm(const std::string& path) {
  std::error_code error;
  std::filesystem::path resolved = std::filesystem::weakly_canonical(std::filesystem::absolute(path, error), error);
  if (error || resolved.empty()) return path;
  return resolved.string();
}

bool createFolders(const std::string& path) {
  std::error_code error;
  std::filesystem::create_directories(path, error);
  return std::filesystem::is_directory(path, error);
}

std::optional<std::uint64_t> freeDiskSpace(const std::string& path) {
  std::filesystem::path folder = std::filesystem::absolute(path.empty() ? "." : path);
  for (;;) {
    struct statvfs facts {};
    if (statvfs(folder.c_str(), &facts) == 0) {
      return static_cast<std::uint64_t>(facts.f_bavail) * static_cast<std::uint64_t>(facts.f_frsize);
    }
    if (!folder.has_parent_path() || folder.parent_path() == folder) return std::nullopt;
    folder = folder.parent_path();
  }
}

}  // namespace platform
