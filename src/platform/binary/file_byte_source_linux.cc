#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/binary/file_byte_source.h"

namespace platform {

FileByteSource::FileByteSource(const std::string& path) {
  // Non-blocking, so that opening a FIFO cannot hang; it is refused below.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    error_ = (errno == ENOENT || errno == ENOTDIR) ? OpenError::NotFound : OpenError::Unreadable;
    return;
  }
  struct stat status {};
  // Only regular files: a pipe or device could block or never end.
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    error_ = OpenError::Unreadable;
    ::close(fd);
    return;
  }
  handle_ = fd;
  size_ = static_cast<std::uint64_t>(status.st_size);
}

std::unique_ptr<FileByteSource> FileByteSource::duplicateOf(std::intptr_t handle) {
  const int fd = ::fcntl(static_cast<int>(handle), F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return nullptr;
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  std::unique_ptr<FileByteSource> source(new FileByteSource());
  source->handle_ = fd;
  source->size_ = static_cast<std::uint64_t>(status.st_size);
  return source;
}

FileByteSource::~FileByteSource() {
  if (handle_ != -1) ::close(static_cast<int>(handle_));
}

bool FileByteSource::read(std::uint64_t offset, std::span<std::uint8_t> out) const {
  if (handle_ == -1 || !rangeInside(offset, out.size(), size_)) return false;
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t got =
        ::pread(static_cast<int>(handle_), out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;  // an error, or the file shrank under us
    done += static_cast<std::size_t>(got);
  }
  return true;
}

}  // namespace platform
