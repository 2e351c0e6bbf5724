// Positioned writes through an OVERLAPPED offset on a synchronous handle: no shared file
// position, so threads may write at once. The handle is kept as a C runtime descriptor,
// which is what the portable header holds. Files are opened by name inside their checked
// folder (checked_folder.h), never by their whole path.
#include <windows.h>
#include <winioctl.h>

#include <cerrno>
#include <io.h>

#include <algorithm>

#include "platform/checked_folder.h"
#include "platform/positioned_file.h"
#include "platform/win/open_in_folder.h"
#include "platform/win/wide_text.h"

namespace platform {
namespace {

HANDLE handleOf(int descriptor) { return reinterpret_cast<HANDLE>(_get_osfhandle(descriptor)); }
HANDLE handleOf(const CheckedFolder& folder) { return reinterpret_cast<HANDLE>(folder.handle()); }

// A link planted in the file's place is opened as itself and refused, never followed: the
// installer runs with administrator rights, and the folder is the user's. A hard link is
// refused too: it is another file's name (a system file the user could only read), and the
// download's writes would land in that file.
HANDLE openFile(const CheckedFolder& folder, const std::string& name, DWORD access, win::Disposition disposition) {
  HANDLE file = win::openInFolder(handleOf(folder), win::wide(name), access,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, disposition);
  if (file == INVALID_HANDLE_VALUE) return file;
  BY_HANDLE_FILE_INFORMATION facts{};
  if (!GetFileInformationByHandle(file, &facts) || facts.nNumberOfLinks != 1 ||
      (facts.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY))) {
    CloseHandle(file);
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  return file;
}

bool writeAll(HANDLE file, const char* data, std::size_t size) {
  while (size > 0) {
    DWORD done = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    if (!WriteFile(file, data, chunk, &done, nullptr) || done == 0) return false;
    data += done;
    size -= done;
  }
  return true;
}

}  // namespace

PositionedFile::~PositionedFile() { close(); }

bool PositionedFile::openForUpdate(const std::string& path) {
  close();
  std::string name;
  FolderTrust why = FolderTrust::Trusted;
  const auto folder = CheckedFolder::openParentOf(path, name, &why);
  if (!folder) {
    openError_ = why == FolderTrust::Missing ? ENOENT : EACCES;
    return false;
  }
  HANDLE file = openFile(*folder, name, GENERIC_READ | GENERIC_WRITE, win::Disposition::OpenAlways);
  if (file == INVALID_HANDLE_VALUE) {
    // A file held by a running program (or by a check that denies writing) is "busy".
    const DWORD error = GetLastError();
    openError_ = error == ERROR_SHARING_VIOLATION ? ETXTBSY
                 : error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? ENOENT
                                                                                  : EACCES;
    return false;
  }
  openError_ = 0;
  descriptor_ = _open_osfhandle(reinterpret_cast<intptr_t>(file), 0);
  if (descriptor_ < 0) CloseHandle(file);
  return descriptor_ >= 0;
}

void PositionedFile::close() {
  if (descriptor_ >= 0) _close(descriptor_);  // closes the handle too
  descriptor_ = -1;
}

std::size_t PositionedFile::writeAt(std::int64_t offset, const char* data, std::size_t size) {
  const HANDLE file = handleOf(descriptor_);
  std::size_t written = 0;
  while (written < size) {
    OVERLAPPED at{};
    const auto position = static_cast<std::uint64_t>(offset) + written;
    at.Offset = static_cast<DWORD>(position & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(position >> 32);
    DWORD done = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size - written, 1u << 30));
    if (!WriteFile(file, data + written, chunk, &done, &at) || done == 0) {
      const DWORD error = GetLastError();
      if (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL) outOfSpace_ = true;
      break;
    }
    written += done;
  }
  return written;
}

std::size_t PositionedFile::readAt(std::int64_t offset, char* data, std::size_t size) const {
  const HANDLE file = handleOf(descriptor_);
  std::size_t read = 0;
  while (read < size) {
    OVERLAPPED at{};
    const auto position = static_cast<std::uint64_t>(offset) + read;
    at.Offset = static_cast<DWORD>(position & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(position >> 32);
    DWORD done = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size - read, 1u << 30));
    if (!ReadFile(file, data + read, chunk, &done, &at) || done == 0) break;
    read += done;
  }
  return read;
}

bool PositionedFile::setLength(std::int64_t length) {
  if (length < 0) return false;
  const HANDLE file = handleOf(descriptor_);
  // Sparse, so that the last segment written first does not make the system fill the gap
  // before it with zeros; a volume without sparse files just grows the file.
  DWORD returned = 0;
  DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
  // The handle's own position moves, which nothing else uses: every read and write names its offset.
  LARGE_INTEGER end{};
  end.QuadPart = length;
  if (SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file)) return true;
  const DWORD error = GetLastError();
  if (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL) outOfSpace_ = true;
  return false;
}

bool PositionedFile::syncData() { return FlushFileBuffers(handleOf(descriptor_)) != 0; }

bool fileSize(const std::string& path, std::int64_t& size) {
  std::string name;
  const auto folder = CheckedFolder::openParentOf(path, name);
  if (!folder) return false;
  win::UniqueHandle file(win::openForAttributes(handleOf(*folder), win::wide(name)));
  LARGE_INTEGER length{};
  if (!file || !GetFileSizeEx(file.get(), &length)) return false;
  size = length.QuadPart;
  return true;
}

bool replaceFileAtomically(const std::string& path, const std::string& contents) {
  std::string name;
  const auto checked = CheckedFolder::openParentOf(path, name);
  if (!checked) return false;
  const HANDLE folder = handleOf(*checked);
  const std::wstring temporary = win::wide(name + ".tmp");
  // A fresh file of our own: whatever was left (or planted) under the temporary name goes first.
  win::removeFromFolder(folder, temporary);
  win::UniqueHandle file(win::openInFolder(folder, temporary, GENERIC_WRITE | DELETE, 0, win::Disposition::CreateNew));
  if (!file) return false;
  const bool written = writeAll(file.get(), contents.data(), contents.size()) && FlushFileBuffers(file.get());
  if (written && win::renameIntoFolder(file.get(), folder, win::wide(name), true)) return true;
  FILE_DISPOSITION_INFO gone{};
  gone.DeleteFile = TRUE;
  SetFileInformationByHandle(file.get(), FileDispositionInfo, &gone, sizeof gone);
  return false;
}

}  // namespace platform
