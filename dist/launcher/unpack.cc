#include "dist/launcher/unpack.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zstd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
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

// Mapped and filled in one go: a page fault for each of a few thousand pages costs more than
// decompressing them on some virtual machines.
constexpr int kPrefaulted = MAP_POPULATE;

struct Mapping {
  void* at = MAP_FAILED;
  std::size_t size = 0;
  ~Mapping() {
    if (at != MAP_FAILED) munmap(at, size);
  }
};

// A memory file the size of the unpacked files; -1 when the system makes none.
int makeMemoryFile(std::size_t size) {
  // Kernels before 6.3 know no MFD_EXEC; their memory files may always be run.
  constexpr unsigned kExecutable = 0x10;  // MFD_EXEC
  int fd = memfd_create(kProgramEntry, MFD_CLOEXEC | MFD_ALLOW_SEALING | kExecutable);
  if (fd < 0 && errno == EINVAL) fd = memfd_create(kProgramEntry, MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd >= 0 && ftruncate(fd, static_cast<off_t>(size)) != 0) {
    close(fd);
    fd = -1;
  }
  return fd;
}

}  // namespace

Payload::~Payload() {
  unmap();
  if (memoryFile_ >= 0) close(memoryFile_);
}

void Payload::unmap() {
  if (unpacked_ != nullptr) munmap(unpacked_, size_);
  unpacked_ = nullptr;
  files_.clear();
}

int Payload::read(const std::string& ownPath, Memory memory, std::string& error) {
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
      trailer.unpackedSize == 0 || trailer.unpackedSize > kMaxUnpackedBytes) {
    error = ownPath + " carries no payload (damaged download?)";
    return -1;
  }
  Mapping packed{mmap(nullptr, fileSize, PROT_READ, MAP_PRIVATE | kPrefaulted, own.fd, 0), fileSize};
  if (packed.at == MAP_FAILED) {
    error = "cannot read the payload of " + ownPath + ": " + std::strerror(errno);
    return -1;
  }

  // The frame names its own content size: a trailer that claims more is refused before that
  // much memory is taken.
  const unsigned long long framed =
      ZSTD_getFrameContentSize(static_cast<const char*>(packed.at) + trailer.payloadOffset, trailer.payloadSize);
  if (framed != trailer.unpackedSize) {
    error = ownPath + " has a damaged payload (damaged download?)";
    return -1;
  }
  size_ = trailer.unpackedSize;
  if (memory == Memory::kRunnable) memoryFile_ = makeMemoryFile(size_);
  void* at = memoryFile_ >= 0 ? mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_SHARED | kPrefaulted, memoryFile_, 0)
                              : mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | kPrefaulted, -1, 0);
  if (at == MAP_FAILED) {
    error = std::string("cannot unpack: ") + std::strerror(errno);
    return -1;
  }
  unpacked_ = static_cast<char*>(at);
  const std::size_t size = ZSTD_decompress(unpacked_, size_, static_cast<const char*>(packed.at) + trailer.payloadOffset,
                                           trailer.payloadSize);
  if (ZSTD_isError(size) || size != size_) {
    error = ownPath + " has a damaged payload (damaged download?)";
    return -1;
  }

  std::size_t end = size_;
  while (end > 0) {
    EntryFooter footer{};
    if (end < sizeof footer) break;
    std::memcpy(&footer, unpacked_ + end - sizeof footer, sizeof footer);
    end -= sizeof footer;
    if (footer.pathLength > end || footer.size > end - footer.pathLength) break;
    std::string path(unpacked_ + end - footer.pathLength, footer.pathLength);
    end -= footer.pathLength;
    if (!safeRelativePath(path)) break;
    end -= footer.size;
    files_.push_back({std::move(path), footer.mode & 0700, unpacked_ + end, footer.size});
  }
  if (end != 0) {
    files_.clear();
    error = ownPath + " has a damaged payload (damaged download?)";
    return -1;
  }
  std::reverse(files_.begin(), files_.end());
  return 0;
}

int Payload::releaseProgram() {
  if (memoryFile_ < 0 || files_.size() != 1 || files_.front().path != kProgramEntry) return -1;
  // The kernel refuses to run a file open for writing: the program's run through a read-only
  // descriptor once this writable one and the writable mapping are gone.
  const std::string path = "/proc/self/fd/" + std::to_string(memoryFile_);
  const int program = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (program < 0) return -1;
  unmap();
  // Sealed once the writable mapping is gone: nobody, the installer included, can change the
  // program's bytes or size from here on, whatever the kernel does about running files.
  if (fcntl(memoryFile_, F_ADD_SEALS, F_SEAL_WRITE | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0) {
    close(program);
    return -1;
  }
  close(memoryFile_);
  memoryFile_ = -1;
  return program;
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

}  // namespace dist
