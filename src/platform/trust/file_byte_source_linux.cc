#include "platform/trust/file_byte_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform::trust {

FileByteSource::FileByteSource(const std::string& path, OpenError& error) {
  error = OpenError::None;
  // Non-blocking, so that opening a FIFO cannot hang; it is refused below.
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd_ < 0) {
    error = (errno == ENOENT || errno == ENOTDIR) ? OpenError::NotFound : OpenError::Unreadable;
    return;
  }
  struct stat status {};
  // Only regular files: a pipe or device could block or never end.
  if (::fstat(fd_, &status) != 0 || !S_ISREG(status.st_mode)) {
    error = OpenError::Unreadable;
    ::close(fd_);
    fd_ = -1;
    return;
  }
  size_ = static_cast<std::uint64_t>(status.st_size);
}

FileByteSource::~FileByteSource() {
  if (fd_ >= 0) ::close(fd_);
}

bool FileByteSource::read(std::uint64_t offset, std::span<std::uint8_t> out) const {
  if (fd_ < 0 || !rangeInside(offset, out.size(), size_)) return false;
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t got = ::pread(fd_, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;  // an error, or the file shrank under us
    done += static_cast<std::size_t>(got);
  }
  return true;
}

}  // namespace platform::trust
