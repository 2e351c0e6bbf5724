#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/checked_folder.h"
#include "platform/positioned_file.h"

namespace platform {
namespace {

bool writeAll(int descriptor, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t done = ::write(descriptor, data, size);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    data += done;
    size -= static_cast<std::size_t>(done);
  }
  return true;
}

}  // namespace

PositionedFile::~PositionedFile() { close(); }

bool PositionedFile::openForUpdate(const std::string& path) {
  close();
  std::string name;
  FolderTrust why = FolderTrust::Trusted;
  const auto folder = CheckedFolder::openParentOf(path, name, &why);
  if (!folder) {
    openError_ = why == FolderTrust::Missing ? ENOENT : EACCES;
    return false;
  }
  // A link planted where the download goes is refused, never followed.
  descriptor_ = ::openat(static_cast<int>(folder->handle()), name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW,
                         0644);
  openError_ = descriptor_ >= 0 ? 0 : errno;
  return descriptor_ >= 0;
}

void PositionedFile::close() {
  if (descriptor_ >= 0) ::close(descriptor_);
  descriptor_ = -1;
}

std::size_t PositionedFile::writeAt(std::int64_t offset, const char* data, std::size_t size) {
  std::size_t written = 0;
  while (written < size) {
    const ssize_t done = ::pwrite(descriptor_, data + written, size - written, static_cast<off_t>(offset + written));
    if (done < 0 && errno == EINTR) continue;
    if (done < 0 && (errno == ENOSPC || errno == EDQUOT)) outOfSpace_ = true;
    if (done <= 0) break;
    written += static_cast<std::size_t>(done);
  }
  return written;
}

bool fileSize(const std::string& path, std::int64_t& size) {
  std::string name;
  const auto folder = CheckedFolder::openParentOf(path, name);
  struct stat info {};
  if (!folder || ::fstatat(static_cast<int>(folder->handle()), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    return false;
  }
  size = static_cast<std::int64_t>(info.st_size);
  return true;
}

bool replaceFileAtomically(const std::string& path, const std::string& contents) {
  std::string name;
  const auto checked = CheckedFolder::openParentOf(path, name);
  if (!checked) return false;
  const int folder = static_cast<int>(checked->handle());
  const std::string temporary = name + ".tmp";
  // A fresh file of our own: whatever was left (or planted) under the temporary name goes
  // first, and a link that reappears there makes the open fail instead of being followed.
  ::unlinkat(folder, temporary.c_str(), 0);
  const int descriptor =
      ::openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (descriptor < 0) return false;
  const bool written = writeAll(descriptor, contents.data(), contents.size()) && ::fsync(descriptor) == 0;
  ::close(descriptor);
  if (!written || ::renameat(folder, temporary.c_str(), folder, name.c_str()) != 0) {
    ::unlinkat(folder, temporary.c_str(), 0);
    return false;
  }
  return true;
}

}  // namespace platform
