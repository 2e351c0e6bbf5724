// Appends at the end through a handle of our own (one writer: the log's lock); the room ahead
// is the file's allocation size, which NTFS keeps apart from its end of file.
#include <windows.h>
#include <io.h>

#include <algorithm>

#include "platform/append_file.h"
#include "platform/win/wide_text.h"

namespace platform {
namespace {

HANDLE handleOf(int descriptor) { return reinterpret_cast<HANDLE>(_get_osfhandle(descriptor)); }

bool moveTo(HANDLE file, std::uint64_t offset) {
  LARGE_INTEGER at{};
  at.QuadPart = static_cast<LONGLONG>(offset);
  return SetFilePointerEx(file, at, nullptr, FILE_BEGIN) != FALSE;
}

}  // namespace

AppendFile::~AppendFile() { close(); }

bool AppendFile::open(const std::string& path) {
  close();
  // Opening the reparse point itself makes a link show in the attributes below, where it is
  // refused, instead of being followed to its target. OPEN_ALWAYS creates a file that is not there
  // yet.
  HANDLE file = CreateFileW(win::wide(path).c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION facts{};
  const bool plainFile = GetFileInformationByHandle(file, &facts) &&
                         !(facts.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY));
  const std::uint64_t size = (static_cast<std::uint64_t>(facts.nFileSizeHigh) << 32) | facts.nFileSizeLow;
  if (!plainFile || !moveTo(file, size)) {
    CloseHandle(file);
    return false;
  }
  descriptor_ = _open_osfhandle(reinterpret_cast<intptr_t>(file), 0);
  if (descriptor_ < 0) {
    CloseHandle(file);
    return false;
  }
  size_ = size;
  return true;
}

void AppendFile::close() {
  if (descriptor_ >= 0) _close(descriptor_);  // closes the handle too
  descriptor_ = -1;
  size_ = 0;
  reservedEnd_ = 0;
}

bool AppendFile::append(std::string_view bytes) {
  if (descriptor_ < 0) return false;
  const HANDLE file = handleOf(descriptor_);
  std::size_t written = 0;
  while (written < bytes.size()) {
    DWORD done = 0;
    // WriteFile counts in 32 bits, so large input goes in pieces of at most 1 GiB: 2.5 GiB is
    // asked for as 1, 1 and 0.5.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - written, 1u << 30));
    // A write that succeeds with zero bytes also counts as failure; otherwise the loop might never
    // end.
    if (!WriteFile(file, bytes.data() + written, chunk, &done, nullptr) || done == 0) {
      if (written > 0) {
        // Takes back the earlier pieces of a failed append: with `size_` 100 and 30 written, the
        // end and the position return to 100. If that fails, `size_` grows to 130 to count them.
        FILE_END_OF_FILE_INFO end{};
        end.EndOfFile.QuadPart = static_cast<LONGLONG>(size_);
        if (!SetFileInformationByHandle(file, FileEndOfFileInfo, &end, sizeof end) || !moveTo(file, size_)) {
          size_ += written;
        }
      }
      return false;
    }
    written += done;
  }
  size_ += written;
  return true;
}

namespace {
// mingw-w64's winerror.h lacks it: the storage quota is exceeded.
constexpr DWORD kDiskQuotaExceeded = 1295;
}  // namespace

Reservation AppendFile::reserve(std::uint64_t bytes) {
  if (descriptor_ < 0) return Reservation::kNoRoom;
  const std::uint64_t to = size_ + bytes;
  // With `size_` 100 and `reservedEnd_` 4096, 1000 more bytes end at 1100, inside the room already
  // set aside. Past this line `to` lies beyond `size_`, which matters: an allocation smaller than
  // the file would cut it.
  if (to <= std::max(size_, reservedEnd_)) return Reservation::kReserved;
  FILE_ALLOCATION_INFO room{};
  room.AllocationSize.QuadPart = static_cast<LONGLONG>(to);
  if (!SetFileInformationByHandle(handleOf(descriptor_), FileAllocationInfo, &room, sizeof room)) {
    // Only a full disk or an exceeded quota means no room; another error says just that space
    // could not be set aside ahead.
    const DWORD error = GetLastError();
    return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL || error == kDiskQuotaExceeded
               ? Reservation::kNoRoom
               : Reservation::kUnsupported;
  }
  reservedEnd_ = to;
  return Reservation::kReserved;
}

}  // namespace platform
