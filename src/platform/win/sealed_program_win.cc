// The file itself, held open from its check to its start with a share mode that lets others
// read it only: nobody can write, rename, replace or delete it meanwhile. Windows starts a
// program by its path, and a setup may open itself again by that path, so every folder on the
// path is held first, without delete sharing: none can be renamed or replaced while the setup
// is held (a rename needs delete access), and a folder that another process already holds with
// delete access, ready to move it, is refused. The file is opened by name inside its checked
// folder, and where the path really leads is asked of the open handle, so a junction above it
// is refused. The start checks that what started is this file (process_launcher_win.cc).
#include <windows.h>

#include <cerrno>
#include <utility>
#include <vector>

#include "platform/sealed_program.h"
#include "platform/checked_folder.h"
#include "platform/binary/file_byte_source.h"
#include "platform/win/final_path.h"
#include "platform/win/open_in_folder.h"
#include "platform/win/wide_text.h"

namespace platform {
namespace {

// Where the folders of `path` (a fullLongPath) begin: past the drive's root or the share's name.
std::size_t rootLength(const std::wstring& path) {
  if (path.size() >= 3 && path[1] == L':' && path[2] == L'\\') return 3;
  if (path.rfind(L"\\\\", 0) != 0) return std::wstring::npos;
  std::size_t at = 2;
  for (int separators = 0; separators < 2; ++separators) {
    at = path.find(L'\\', at);
    if (at == std::wstring::npos) return std::wstring::npos;
    ++at;
  }
  return at;
}

// Every folder between the root and the file, each open without delete sharing; ERROR_* on failure.
DWORD holdFoldersAbove(const std::wstring& path, std::vector<win::UniqueHandle>& held) {
  const std::size_t root = rootLength(path);
  if (root == std::wstring::npos) return ERROR_BAD_PATHNAME;
  for (std::size_t end = path.find(L'\\', root); end != std::wstring::npos; end = path.find(L'\\', end + 1)) {
    win::UniqueHandle folder(CreateFileW(path.substr(0, end).c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                         FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!folder) return GetLastError();
    held.push_back(std::move(folder));
  }
  return ERROR_SUCCESS;
}

int errnoOfOpen(DWORD reason) {
  return reason == ERROR_FILE_NOT_FOUND || reason == ERROR_PATH_NOT_FOUND ? ENOENT
         : reason == ERROR_SHARING_VIOLATION                              ? ETXTBSY
                                                                          : EACCES;
}

}  // namespace

std::optional<SealedProgram> SealedProgram::load(const std::string& path, int* error) {
  auto fail = [error](int code) -> std::optional<SealedProgram> {
    if (error) *error = code;
    return std::nullopt;
  };
  std::vector<win::UniqueHandle> above;
  if (const DWORD reason = holdFoldersAbove(win::fullLongPath(win::wide(path)), above); reason != ERROR_SUCCESS) {
    return fail(errnoOfOpen(reason));
  }
  std::string name;
  FolderTrust why = FolderTrust::Trusted;
  const auto folder = CheckedFolder::openParentOf(path, name, &why);
  if (!folder) return fail(why == FolderTrust::Missing ? ENOENT : EACCES);
  win::UniqueHandle file(win::openInFolder(reinterpret_cast<HANDLE>(folder->handle()), win::wide(name), GENERIC_READ,
                                           FILE_SHARE_READ, win::Disposition::OpenExisting));
  if (!file) return fail(errnoOfOpen(GetLastError()));
  BY_HANDLE_FILE_INFORMATION facts{};
  if (!GetFileInformationByHandle(file.get(), &facts) || (facts.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
      (facts.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || GetFileType(file.get()) != FILE_TYPE_DISK) {
    return fail(EACCES);
  }
  if (!win::handleIsAt(file.get(), win::fullLongPath(win::wide(path)))) return fail(EACCES);
  SealedProgram program;
  program.path_ = path;
  program.holding_ = Holding::OpenFile;
  program.bytes_ = FileByteSource::duplicateOf(reinterpret_cast<std::intptr_t>(file.get()));
  if (!program.bytes_) return fail(EACCES);
  program.handle_ = reinterpret_cast<std::intptr_t>(file.release());
  for (win::UniqueHandle& folder : above) program.folders_.push_back(reinterpret_cast<std::intptr_t>(folder.release()));
  return program;
}

SealedProgram::~SealedProgram() {
  if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));
  for (std::intptr_t folder : folders_) CloseHandle(reinterpret_cast<HANDLE>(folder));
}

}  // namespace platform
