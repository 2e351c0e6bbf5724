#include <fcntl.h>
#include <linux/falloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/append_file.h"

namespace platform {

AppendFile::~AppendFile() { close(); }

bool AppendFile::open(const std::string& path) {
  close();
  // Without O_NONBLOCK a fifo planted under the name would hold the open until a reader came;
  // on a regular file it changes nothing.
  descriptor_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
  if (descriptor_ < 0) return false;
  struct stat facts {};
  if (::fstat(descriptor_, &facts) != 0 || !S_ISREG(facts.st_mode)) {
    close();
    return false;
  }
  size_ = static_cast<std::uint64_t>(facts.st_size);
  return true;
}

void AppendFile::close() {
  if (descriptor_ >= 0) ::close(descriptor_);
  descriptor_ = -1;
  size_ = 0;
  reservedEnd_ = 0;
}

bool AppendFile::append(std::string_view bytes) {
  if (descriptor_ < 0) return false;
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t done = ::write(descriptor_, bytes.data() + written, bytes.size() - written);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) {
      if (written > 0 && ::ftruncate(descriptor_, static_cast<off_t>(size_)) != 0) size_ += written;
      return false;
    }
    written += static_cast<std::size_t>(done);
  }
  size_ += written;
  return true;
}

Reservation AppendFile::reserve(std::uint64_t bytes) {
  if (descriptor_ < 0) return Reservation::kNoRoom;
  // Blocks past the end, allocated but not counted in the size: later appends land in them
  // without asking the file system for room. Only the part not set aside yet is asked for: a
  // call that fails may give back all it covers (tmpfs does), which must not be the room
  // already held.
  const std::uint64_t from = std::max(size_, reservedEnd_);
  const std::uint64_t to = size_ + bytes;
  if (to <= from) return Reservation::kReserved;
  int result;
  do {
    result = ::fallocate(descriptor_, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(from), static_cast<off_t>(to - from));
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    return errno == ENOSPC || errno == EDQUOT || errno == EFBIG ? Reservation::kNoRoom : Reservation::kUnsupported;
  }
  reservedEnd_ = to;
  return Reservation::kReserved;
}

}  // namespace platform
