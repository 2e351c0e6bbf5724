/*
 * File system helpers on POSIX calls and std::filesystem: resolving paths, creating folders and
 * files, and measuring free space. Failures come back as false, an empty optional or the unchanged
 * path. The private variants check what is really at the path after creating it, since something
 * may have been there before.
 */
#include "platform/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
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
  // The return value is ignored because it is false for a folder that already exists; the check
  // below decides.
  std::filesystem::create_directories(path, error);
  return std::filesystem::is_directory(path, error);
}

bool isPrivateFolderOfThisUser(const std::string& path) {
  struct stat info {};
  // lstat does not follow a link, so a link to a folder is refused.
  if (path.empty() || path.front() != '/' || ::lstat(path.c_str(), &info) != 0) return false;
  // No bit for group or others may be set: 0700 passes, 0750 leaves 050 and fails.
  return S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

bool createPrivateFolder(const std::string& path) {
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  return isPrivateFolderOfThisUser(path);
}

bool createPrivateFile(const std::string& path) {
  // O_NONBLOCK: a fifo in its place fails at once rather than waiting for a reader.
  const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
  if (descriptor < 0) return false;
  struct stat facts {};
  // The mode given to open applies only to a new file, so fchmod narrows one that already existed.
  // Its contents stay.
  const bool made = ::fstat(descriptor, &facts) == 0 && S_ISREG(facts.st_mode) && ::fchmod(descriptor, 0600) == 0;
  ::close(descriptor);
  return made;
}

std::optional<std::uint64_t> freeDiskSpace(const std::string& path) {
  std::filesystem::path folder = std::filesystem::absolute(path.empty() ? "." : path);
  for (;;) {
    struct statvfs facts {};
    if (statvfs(folder.c_str(), &facts) == 0) {
      return static_cast<std::uint64_t>(facts.f_bavail) * static_cast<std::uint64_t>(facts.f_frsize);
    }
    if (!folder.has_parent_path() || folder.parent_path() == folder) return std::nullopt;
    // A path that does not exist yet is measured at its nearest ancestor that answers.
    folder = folder.parent_path();
  }
}

}  // namespace platform
