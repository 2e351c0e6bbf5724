// NtCreateFile with the folder as the root of the name: the one open by name that Win32 lacks.
#include "platform/win/open_in_folder.h"

#include <winternl.h>

#include <cstring>
#include <vector>

namespace platform::win {
namespace {

ULONG ntDisposition(Disposition disposition) {
  switch (disposition) {
    case Disposition::OpenAlways:
      return FILE_OPEN_IF;
    case Disposition::CreateNew:
      return FILE_CREATE;
    case Disposition::OpenExisting:
      break;
  }
  return FILE_OPEN;
}

// A name that stays in its folder: no separator, no stream, not the folder itself or its parent.
bool isPlainName(const std::wstring& name) {
  return !name.empty() && name != L"." && name != L".." && name.find_first_of(L"\\/:") == std::wstring::npos;
}

}  // namespace

HANDLE openInFolder(HANDLE folder, const std::wstring& name, DWORD access, DWORD share, Disposition disposition) {
  if (!isPlainName(name) || name.size() * sizeof(wchar_t) > 0xFFFE) {
    SetLastError(ERROR_INVALID_NAME);
    return INVALID_HANDLE_VALUE;
  }
  UNICODE_STRING ntName;
  ntName.Buffer = const_cast<PWSTR>(name.c_str());
  ntName.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
  ntName.MaximumLength = ntName.Length;
  OBJECT_ATTRIBUTES attributes;
  InitializeObjectAttributes(&attributes, &ntName, OBJ_CASE_INSENSITIVE, folder, nullptr);
  IO_STATUS_BLOCK status{};
  HANDLE file = INVALID_HANDLE_VALUE;
  // What CreateFileW adds to every open, so that the handle behaves as one of its own.
  const NTSTATUS result =
      NtCreateFile(&file, access | SYNCHRONIZE | FILE_READ_ATTRIBUTES, &attributes, &status, nullptr,
                   FILE_ATTRIBUTE_NORMAL, share, ntDisposition(disposition),
                   FILE_NON_DIRECTORY_FILE | FILE_SYNCHRONOUS_IO_NONALERT | FILE_OPEN_REPARSE_POINT, nullptr, 0);
  if (result < 0) {
    SetLastError(RtlNtStatusToDosError(result));
    return INVALID_HANDLE_VALUE;
  }
  return file;
}

HANDLE openForAttributes(HANDLE folder, const std::wstring& name) {
  return openInFolder(folder, name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, Disposition::OpenExisting);
}

bool renameIntoFolder(HANDLE file, HANDLE folder, const std::wstring& name, bool replace) {
  if (!isPlainName(name) || name.size() * sizeof(wchar_t) > 0xFFFE) {
    SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  // The system's own call: Wine's SetFileInformationByHandle reads the name as a whole path.
  std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + name.size() * sizeof(wchar_t));
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->ReplaceIfExists = replace ? TRUE : FALSE;
  info->RootDirectory = folder;
  info->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
  std::memcpy(info->FileName, name.data(), info->FileNameLength);
  IO_STATUS_BLOCK status{};
  const NTSTATUS result = NtSetInformationFile(file, &status, info, static_cast<ULONG>(buffer.size()),
                                               FileRenameInformation);
  if (result < 0) {
    SetLastError(RtlNtStatusToDosError(result));
    return false;
  }
  return true;
}

bool removeFromFolder(HANDLE folder, const std::wstring& name) {
  HANDLE file = openInFolder(folder, name, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             Disposition::OpenExisting);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
  }
  FILE_DISPOSITION_INFO gone{};
  gone.DeleteFile = TRUE;
  const bool marked = SetFileInformationByHandle(file, FileDispositionInfo, &gone, sizeof gone) != 0;
  CloseHandle(file);
  // Asked again rather than trusted: Wine removes a file by the name it was opened under, and
  // leaves it when that name has been led elsewhere since.
  HANDLE left = openForAttributes(folder, name);
  if (left == INVALID_HANDLE_VALUE) return marked;
  CloseHandle(left);
  return false;
}

}  // namespace platform::win
