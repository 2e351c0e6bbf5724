// The file itself, held open from its check to its start with a share mode that lets others
// read it only: nobody can write, rename, replace or delete it meanwhile. It is opened by name
// inside its checked folder, and where the path really leads is asked of the open handle, so a
// junction re-pointed above it is refused. The start checks that what started is this file
// (process_launcher_win.cc).
#include <windows.h>

#include <cerrno>
#include <utility>

#include "platform/sealed_program.h"
#include "platform/checked_folder.h"
#include "platform/binary/file_byte_source.h"
#include "platform/win/final_path.h"
#include "platform/win/open_in_folder.h"
#include "platform/win/wide_text.h"

namespace platform {

std::optional<SealedProgram> SealedProgram::load(const std::string& path, int* error) {
  auto fail = [error](int code) -> std::optional<SealedProgram> {
    if (error) *error = code;
    return std::nullopt;
  };
  std::string name;
  FolderTrust why = FolderTrust::Trusted;
  const auto folder = CheckedFolder::openParentOf(path, name, &why);
  if (!folder) return fail(why == FolderTrust::Missing ? ENOENT : EACCES);
  win::UniqueHandle file(win::openInFolder(reinterpret_cast<HANDLE>(folder->handle()), win::wide(name), GENERIC_READ,
                                           FILE_SHARE_READ, win::Disposition::OpenExisting));
  if (!file) {
    const DWORD reason = GetLastError();
    return fail(reason == ERROR_FILE_NOT_FOUND || reason == ERROR_PATH_NOT_FOUND ? ENOENT
                : reason == ERROR_SHARING_VIOLATION                              ? ETXTBSY
                                                                                 : EACCES);
  }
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
  return program;
}

SealedProgram::~SealedProgram() {
  if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

}  // namespace platform
