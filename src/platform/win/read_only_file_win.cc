// Reads at an OVERLAPPED offset on a synchronous handle: no shared position between threads.
#include <windows.h>

#include "platform/read_only_file.h"
#include "platform/win/wide_text.h"

namespace platform {

ReadOnlyFile::ReadOnlyFile(const std::string& path) {
  // Others may go on writing the file, but without delete sharing nobody can delete or rename it
  // while it is open here.
  HANDLE file = CreateFileW(win::wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  LARGE_INTEGER size{};
  // Pipes, consoles and other devices have no fixed size or offsets to read at, so only disk files
  // are kept.
  if (GetFileType(file) != FILE_TYPE_DISK || !GetFileSizeEx(file, &size)) {
    CloseHandle(file);
    return;
  }
  handle_ = reinterpret_cast<std::intptr_t>(file);
  size_ = static_cast<std::uint64_t>(size.QuadPart);
}

ReadOnlyFile::~ReadOnlyFile() {
  if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

// All or nothing: reaching the end of the file early returns false, though the start of the buffer
// may already be filled.
bool ReadOnlyFile::readAt(std::uint64_t offset, void* out, std::size_t count) const {
  auto* target = static_cast<char*>(out);
  while (count > 0) {
    OVERLAPPED at{};
    // The 64-bit offset travels in two halves: 0x100000010 becomes Offset 0x10 and OffsetHigh 1.
    at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    // ReadFile counts in 32 bits, so a 3 GiB request goes out as at least three reads.
    const DWORD chunk = count > (1u << 30) ? (1u << 30) : static_cast<DWORD>(count);
    if (!ReadFile(reinterpret_cast<HANDLE>(handle_), target, chunk, &got, &at) || got == 0) return false;
    target += got;
    offset += got;
    count -= got;
  }
  return true;
}

}  // namespace platform
