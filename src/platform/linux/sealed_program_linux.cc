#include "platform/sealed_program.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/binary/file_byte_source.h"
#include "platform/checked_folder.h"
#include "platform/linux/scoped_fd.h"

namespace platform {
namespace {

// Newer kernels refuse to execute a memory file unless it asks to be executable.
#ifndef MFD_EXEC
#define MFD_EXEC 0x0010U
#endif

bool copyAll(int from, int to, std::uint64_t& copied) {
  char block[1 << 16];
  copied = 0;
  for (;;) {
    const ssize_t got = ::read(from, block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = ::write(to, block + done, static_cast<std::size_t>(got - done));
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) return false;
      done += put;
    }
    copied += static_cast<std::uint64_t>(got);
  }
}

// A memory file that may run, or -1 with errno set (EACCES or EINVAL where the system's
// policy forbids executable memory files).
int executableMemoryFile() {
  const int fd = ::memfd_create("wayloft-setup", MFD_CLOEXEC | MFD_ALLOW_SEALING | MFD_EXEC);
  if (fd >= 0 || errno != EINVAL) return fd;
  // A kernel that does not know the flag makes every memory file executable.
  return ::memfd_create("wayloft-setup", MFD_CLOEXEC | MFD_ALLOW_SEALING);
}

// An unnamed file in the private folder the program came from, holding a copy of `source`,
// readable and executable by this user only, reopened read-only so that nothing this process
// holds can write it; no other process has a name to open it by. Its descriptor is a name
// all the same (/proc/<pid>/fd), through which any process of the user could change its mode
// and rewrite it: the process stops being inspectable by them for the rest of the run.
int privateCopy(int folder, int source, std::uint64_t& size) {
  if (::prctl(PR_SET_DUMPABLE, 0) != 0) return -1;
  ScopedFd copy(::openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0700));
  if (copy.get() < 0 || !copyAll(source, copy.get(), size) || ::fchmod(copy.get(), 0500) != 0) return -1;
  const std::string self = "/proc/self/fd/" + std::to_string(copy.get());
  return ::open(self.c_str(), O_RDONLY | O_CLOEXEC);
}

}  // namespace

std::optional<SealedProgram> SealedProgram::load(const std::string& path, int* error) {
  auto fail = [error](int code) -> std::optional<SealedProgram> {
    if (error) *error = code;
    return std::nullopt;
  };
  std::string name;
  FolderTrust why = FolderTrust::Trusted;
  const auto folder = CheckedFolder::openParentOf(path, name, &why);
  if (!folder) return fail(why == FolderTrust::Missing ? ENOENT : EACCES);
  const int folderFd = static_cast<int>(folder->handle());
  ScopedFd source(::openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  if (source.get() < 0) return fail(errno == ELOOP ? EACCES : errno);
  struct stat info {};
  if (::fstat(source.get(), &info) != 0) return fail(errno);
  if (!S_ISREG(info.st_mode)) return fail(EACCES);

  SealedProgram program;
  program.path_ = path;
  std::uint64_t size = 0;
  ScopedFd held(executableMemoryFile());
  if (held.get() >= 0) {
    if (!copyAll(source.get(), held.get(), size)) return fail(errno ? errno : EIO);
    if (::fcntl(held.get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
      return fail(errno);
    }
    program.holding_ = Holding::SealedMemory;
  } else {
    ScopedFd copy(privateCopy(folderFd, source.get(), size));
    if (copy.get() < 0) return fail(errno ? errno : EIO);
    held.reset(copy.release());
    program.holding_ = Holding::PrivateCopy;
  }
  program.bytes_ = FileByteSource::duplicateOf(held.get());
  if (!program.bytes_) return fail(errno);
  program.handle_ = held.release();
  return program;
}

SealedProgram::~SealedProgram() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

}  // namespace platform
