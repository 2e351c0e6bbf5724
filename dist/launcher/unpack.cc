#include "dist/launcher/unpack.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zstd.h>

#include <cerrno>
#include <cstring>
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

int Payload::read(const std::string& ownPath, std::string& error) {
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
  unpacked_.resize(trailer.unpackedSize);
  if (!readAt(own.fd, packed.data(), packed.size(), static_cast<off_t>(trailer.payloadOffset))) {
    error = "cannot read the payload of " + ownPath;
    return -1;
  }
  const std::size_t size = ZSTD_decompress(unpacked_.data(), unpacked_.size(), packed.data(), packed.size());
  if (ZSTD_isError(size) || size != unpacked_.size()) {
    error = ownPath + " has a damaged payload (damaged download?)";
    return -1;
  }

  std::size_t at = 0;
  while (at < unpacked_.size()) {
    EntryHeader header{};
    if (unpacked_.size() - at < sizeof header) break;
    std::memcpy(&header, unpacked_.data() + at, sizeof header);
    at += sizeof header;
    if (header.pathLength > unpacked_.size() - at || header.size > unpacked_.size() - at - header.pathLength) break;
    std::string path(unpacked_.data() + at, header.pathLength);
    at += header.pathLength;
    if (!safeRelativePath(path)) break;
    files_.push_back({std::move(path), header.mode & 0700, unpacked_.data() + at, header.size});
    at += header.size;
  }
  if (at != unpacked_.size()) {
    error = ownPath + " has a damaged payload (damaged download?)";
    return -1;
  }
  return 0;
}

int writeToFolder(const Payload& payload, const std::string& folder, std::string& error) {
  for (const PackedFile& file : payload.files()) {
    const std::string target = folder + "/" + file.path;
    if (!makeParents(folder, file.path)) {
      error = "cannot make the folders of " + target + ": " + std::strerror(errno);
      return -1;
    }
    FileCloser out{open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, file.mode)};
    if (out.fd < 0 || !writeAll(out.fd, file.bytes, file.size)) {
      error = "cannot write " + target + ": " + std::strerror(errno);
      return -1;
    }
  }
  return 0;
}

int programInMemory(const PackedFile& program, std::string& error) {
  // Kernels before 6.3 know no MFD_EXEC; their memory files may always be run.
  constexpr unsigned kExecutable = 0x10;  // MFD_EXEC
  const unsigned flags = MFD_CLOEXEC | MFD_ALLOW_SEALING;
  int fd = memfd_create(program.path.c_str(), flags | kExecutable);
  if (fd < 0 && errno == EINVAL) fd = memfd_create(program.path.c_str(), flags);
  if (fd < 0) {
    error = std::string("cannot make a memory file: ") + std::strerror(errno);
    return -1;
  }
  // Sealed, so that nothing can change the program once it is written.
  if (!writeAll(fd, program.bytes, program.size) ||
      fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
    error = std::string("cannot write a memory file: ") + std::strerror(errno);
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace dist
