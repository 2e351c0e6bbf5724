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
  std::filesystem::create_directories(path, error);
  return std::filesystem::is_directory(path, error);
}

bool isPrivateFolderOfThisUser(const std::string& path) {
  struct stat info {};
  if (path.empty() || path.front() != '/' || ::lstat(path.c_str(), &info) != 0) return false;
  return S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

bool createPrivateFolder(const std::string& path) {
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  return isPrivateFolderOfThisUser(path);
}

bool createPrivateFile(const std::string& path) {
  const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (descriptor < 0) return false;
  const bool made = ::fchmod(descriptor, 0600) == 0;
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
    folder = folder.parent_path();
  }
}

bool allowExecution(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::perms current = fs::status(path, error).permissions();
  if (error) return false;
  fs::perms add = fs::perms::owner_exec;
  if ((current & fs::perms::group_read) != fs::perms::none) add |= fs::perms::group_exec;
  if ((current & fs::perms::others_read) != fs::perms::none) add |= fs::perms::others_exec;
  fs::permissions(path, add, fs::perm_options::add, error);
  return !error;
}

std::optional<PinnedFile> PinnedFile::open(const std::string& path) {
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (descriptor < 0) return std::nullopt;
  struct stat status {};
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(descriptor);
    return std::nullopt;
  }
  // The process's own descriptor link names the open file whatever happens to its name; by
  // the process id rather than "self" it means the same in a child started from it, which
  // lets the kernel (and a script's interpreter) open exactly what was checked.
  return PinnedFile(descriptor, "/proc/" + std::to_string(::getpid()) + "/fd/" + std::to_string(descriptor));
}

PinnedFile::PinnedFile(PinnedFile&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)), path_(std::move(other.path_)) {}

PinnedFile& PinnedFile::operator=(PinnedFile&& other) noexcept {
  if (this != &other) {
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = std::exchange(other.descriptor_, -1);
    path_ = std::move(other.path_);
  }
  return *this;
}

PinnedFile::~PinnedFile() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

}  // namespace platform
