/*
 * Reads, writes and resizes a file at explicit offsets through the one descriptor a PositionedFile
 * owns, with two path-based helpers beside it. openForUpdate() has to succeed first, as the other
 * methods use descriptor_ as it stands. Paths go through CheckedFolder, and the last component is
 * then opened relative to the folder's handle, so the path is not walked a second time. A full
 * disk or an exhausted quota is noted in outOfSpace_ besides the failed result.
 */
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>

#include "platform/checked_folder.h"
#include "platform/positioned_file.h"

namespace platform {
namespace {

// write() may take fewer bytes than it is given, so the loop moves on by what was taken: of 10
// bytes with 4 accepted, data advances by 4 and size drops to 6. An empty buffer succeeds without
// a call.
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

// File systems that reserve blocks as unwritten extents, without writing or zeroing them.
// Elsewhere (tmpfs would take the memory at once) the file stays sparse.
bool reservesCheaply(int descriptor) {
  struct statfs facts {};
  if (::fstatfs(descriptor, &facts) != 0) return false;
  switch (static_cast<unsigned long>(facts.f_type)) {
    case EXT4_SUPER_MAGIC:  // ext2 and ext3 share it
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
      return true;
    default:
      return false;
  }
}

}  // namespace

PositionedFile::~PositionedFile() { close(); }

bool PositionedFile::openForUpdate(const std::string& path) {
  close();
  std::string name;
  FolderTrust why = FolderTrust::Trusted;
  const auto folder = CheckedFolder::openParentOf(path, name, &why);
  if (!folder) {
    // A missing parent folder reads as ENOENT; any other refusal by the folder check reads as
    // EACCES.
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
  // Back to -1, so that a second close(), from the destructor or a reopen, cannot hit a number the
  // system has since given to another file.
  descriptor_ = -1;
}

// Returns the number of bytes stored; a count below size means an error stopped the loop, and what
// was written before it stays in the file.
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

// A count below size means the end of the file or an error; the result does not tell the two
// apart.
std::size_t PositionedFile::readAt(std::int64_t offset, char* data, std::size_t size) const {
  std::size_t read = 0;
  while (read < size) {
    const ssize_t done = ::pread(descriptor_, data + read, size - read, static_cast<off_t>(offset + read));
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) break;
    read += static_cast<std::size_t>(done);
  }
  return read;
}

bool PositionedFile::setLength(std::int64_t length) {
  struct stat facts {};
  if (length < 0 || ::fstat(descriptor_, &facts) != 0) return false;
  // Only growth reserves blocks; shrinking or keeping the length goes straight to ftruncate().
  if (length > facts.st_size && reservesCheaply(descriptor_)) {
    int result = 0;
    do {
      result = ::fallocate(descriptor_, 0, 0, static_cast<off_t>(length));
    } while (result != 0 && errno == EINTR);
    // With mode 0 fallocate() also extends the file's size, so no ftruncate() has to follow.
    if (result == 0) return true;
    // Lack of space is final, since a sparse file would only postpone the failure to a later
    // write. Other errors fall through to ftruncate().
    if (errno == ENOSPC || errno == EDQUOT) {
      outOfSpace_ = true;
      return false;
    }
  }
  return ::ftruncate(descriptor_, static_cast<off_t>(length)) == 0;
}

bool PositionedFile::syncData() { return ::fdatasync(descriptor_) == 0; }

bool fileSize(const std::string& path, std::int64_t& size) {
  std::string name;
  const auto folder = CheckedFolder::openParentOf(path, name);
  struct stat info {};
  // For a symbolic link this gives the size of the link itself, not of its target. On failure
  // `size` is left untouched.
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
  // The contents are flushed before the rename, so that the final name does not come to stand for
  // data that is not yet on disk.
  const bool written = writeAll(descriptor, contents.data(), contents.size()) && ::fsync(descriptor) == 0;
  ::close(descriptor);
  if (!written || ::renameat(folder, temporary.c_str(), folder, name.c_str()) != 0) {
    ::unlinkat(folder, temporary.c_str(), 0);
    return false;
  }
  return true;
}

}  // namespace platform
