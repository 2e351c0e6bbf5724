// Reads at an OVERLAPPED offset on a synchronous handle: no shared position between threads.
#include <windows.h>

#include "platform/binary/file_byte_source.h"
#include "platform/win/wide_text.h"

namespace platform {

FileByteSource::FileByteSource(const std::string& path) {
  // Other processes may go on reading and writing the file, but without FILE_SHARE_DELETE none can
  // delete or rename it while this handle is open.
  HANDLE file = CreateFileW(win::wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD why = GetLastError();
    error_ = (why == ERROR_FILE_NOT_FOUND || why == ERROR_PATH_NOT_FOUND) ? OpenError::NotFound
                                                                           : OpenError::Unreadable;
    return;
  }
  LARGE_INTEGER size{};
  if (GetFileType(file) != FILE_TYPE_DISK || !GetFileSizeEx(file, &size)) {
    error_ = OpenError::Unreadable;
    CloseHandle(file);
    return;
  }
  // Set only after every check, so a refused file leaves -1 here: read() then fails and the
  // destructor has nothing to close.
  handle_ = reinterpret_cast<std::intptr_t>(file);
  size_ = static_cast<std::uint64_t>(size.QuadPart);
}

std::unique_ptr<FileByteSource> FileByteSource::duplicateOf(std::intptr_t handle) {
  HANDLE copy = nullptr;
  // The copy keeps the access rights of the original and is not inherited by child processes.
  // Either handle may be closed without ending the other.
  if (!DuplicateHandle(GetCurrentProcess(), reinterpret_cast<HANDLE>(handle), GetCurrentProcess(), &copy, 0, FALSE,
                       DUPLICATE_SAME_ACCESS)) {
    return nullptr;
  }
  LARGE_INTEGER size{};
  if (GetFileType(copy) != FILE_TYPE_DISK || !GetFileSizeEx(copy, &size)) {
    CloseHandle(copy);
    return nullptr;
  }
  std::unique_ptr<FileByteSource> source(new FileByteSource());
  source->handle_ = reinterpret_cast<std::intptr_t>(copy);
  source->size_ = static_cast<std::uint64_t>(size.QuadPart);
  return source;
}

FileByteSource::~FileByteSource() {
  if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

bool FileByteSource::read(std::uint64_t offset, std::span<std::uint8_t> out) const {
  if (handle_ == -1 || !rangeInside(offset, out.size(), size_)) return false;
  std::size_t done = 0;
  while (done < out.size()) {
    // The 64-bit position goes in as two halves: 0x100000010 becomes Offset 0x10 and OffsetHigh 1.
    OVERLAPPED at{};
    const std::uint64_t position = offset + done;
    at.Offset = static_cast<DWORD>(position & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(position >> 32);
    const std::size_t left = out.size() - done;
    // ReadFile counts in 32 bits, so a larger request goes in pieces of at most 1 GiB: 2.5 GiB
    // takes at least three rounds.
    const DWORD chunk = left > (1u << 30) ? (1u << 30) : static_cast<DWORD>(left);
    DWORD got = 0;
    // No bytes means the file now ends before the size taken at opening; going on would loop
    // forever.
    if (!ReadFile(reinterpret_cast<HANDLE>(handle_), out.data() + done, chunk, &got, &at) || got == 0) return false;
    done += got;
  }
  return true;
}

}  // namespace platform
