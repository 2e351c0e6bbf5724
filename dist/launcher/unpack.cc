#include "dist/launcher/unpack.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zstd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "dist/payload_format.h"

namespace dist {
namespace {

// The unpacked payload is a few megabytes; anything far beyond is not ours.
constexpr std::uint64_t kMaxUnpackedBytes = 256ull << 20;

struct FileCloser {
  int fd;
  ~FileCloser() {
    if (fd >= 0) close(fd);
  }
};

bool readAt(int fd, void* buffer, std::size_t size, off_t offset) {
  auto* bytes = static_cast<char*>(buffer);
  while (size > 0) {
    const ssize_t got = pread(fd, bytes, size, offset);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    bytes += got;
    size -= static_cast<std::size_t>(got);
    offset += got;
  }
  return true;
}

bool writeAll(int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t put = write(fd, bytes, size);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    bytes += put;
    size -= static_cast<std::size_t>(put);
  }
  return true;
}

bool safeRelativePath(const std::string& path) {
  if (path.empty() || path.front() == '/' || path.back() == '/') return false;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}

// Makes the folders above a packed file (0700, inside the run folder).
bool makeParents(const std::string& folder, const std::string& path) {
  for (std::size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    const std::string parent = folder + "/" + path.substr(0, slash);
    if (mkdir(parent.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return true;
}

}  // namespace

int unpackPayload(const std::string& ownPath, const std::string& folder, std::string& error) {
  FileCloser own{open(ownPath.c_str(), O_RDONLY | O_CLOEXEC)};
  struct stat info {};
  if (own.fd < 0 || fstat(own.fd, &info) != 0) {
    error = "cannot open " + ownPath + ": " + std::strerror(errno);
    return -1;
  }
  Trailer trailer{};
  const auto fileSize = static_cast<std::uint64_t>(info.st_size);
  if (fileSize < sizeof trailer || !readAt(own.fd, &trailer, sizeof trailer, info.st_size - static_cast<off_t>(sizeof trailer)) ||
      std::memcmp(trailer.magic, kTrailerMagic, sizeof trailer.magic) != 0 ||
      trailer.payloadOffset > fileSize - sizeof trailer || trailer.payloadSize > fileSize - sizeof trailer - trailer.payloadOffset ||
      trailer.unpackedSize > kMaxUnpackedBytes) {
    error = ownPath + " carries no payload (damaged download?)";
    return -1;
  }
  std::vector<char> packed(trailer.payloadSize);
  std::vector<char> unpacked(trailer.unpackedSize);
  if (!readAt(own.fd, packed.data(), packed.size(), static_cast<off_t>(trailer.payloadOffset))) {
    error = "cannot read the payload of " + ownPath;
    return -1;
  }
  const std::size_t size = ZSTD_decompress(unpacked.data(), unpacked.size(), packed.data(), packed.size());
  if (ZSTD_isError(size) || size != unpacked.size()) {
    error = ownPath + " has a damaged payload (damaged download?)";
    return -1;
  }

  std::size_t at = 0;
  while (at < unpacked.size()) {
    EntryHeader header{};
    if (unpacked.size() - at < sizeof header) break;
    std::memcpy(&header, unpacked.data() + at, sizeof header);
    at += sizeof header;
    if (header.pathLength > unpacked.size() - at || header.size > unpacked.size() - at - header.pathLength) break;
    const std::string path(unpacked.data() + at, header.pathLength);
    at += header.pathLength;
    if (!safeRelativePath(path) || !makeParents(folder, path)) break;
    const std::string target = folder + "/" + path;
    FileCloser out{open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, header.mode & 0700)};
    if (out.fd < 0 || !writeAll(out.fd, unpacked.data() + at, header.size)) {
      error = "cannot write " + target + ": " + std::strerror(errno);
      return -1;
    }
    at += header.size;
  }
  if (at != unpacked.size()) {
    error = ownPath + " has a damaged payload (damaged download?)";
    return -1;
  }
  return 0;
}

}  // namespace dist
