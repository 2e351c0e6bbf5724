/*
 * Opens a regular file and reads it at given offsets; handle_ is set only after the checks pass.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/read_only_file.h"

namespace platform {

ReadOnlyFile::ReadOnlyFile(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat status{};
  if (fd < 0) return;
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(fd);
    return;
  }
  handle_ = fd;
  size_ = static_cast<std::uint64_t>(status.st_size);
}

ReadOnlyFile::~ReadOnlyFile() {
  if (handle_ != -1) close(static_cast<int>(handle_));
}

// Delivers all `count` bytes or returns false. Meeting the end of the file early is a failure too,
// and `out` may then be partly filled.
bool ReadOnlyFile::readAt(std::uint64_t offset, void* out, std::size_t count) const {
  auto* target = static_cast<char*>(out);
  while (count > 0) {
    const ssize_t got = pread(static_cast<int>(handle_), target, count, static_cast<off_t>(offset));
    if (got <= 0) return false;
    target += got;
    offset += static_cast<std::uint64_t>(got);
    count -= static_cast<std::size_t>(got);
  }
  return true;
}

}  // namespace platform
