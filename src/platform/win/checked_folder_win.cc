// On Windows a folder is held open without sharing delete access, so it cannot be renamed or
// removed while held, and where its path really leads is asked of the handle: a junction or
// link on the way that leads elsewhere than the path says is refused. Its files are then opened
// by name inside the held folder (open_in_folder.h), so a folder above it moved meanwhile cannot
// lead them elsewhere. Who may write it is the business of its access list (file_system_win.cc
// makes the private ones).
#include <windows.h>

#include <functional>
#include <utility>

#include "platform/checked_folder.h"
#include "platform/file_system.h"
#include "platform/win/final_path.h"
#include "platform/win/folder_checked_hook.h"
#include "platform/win/open_in_folder.h"
#include "platform/win/wide_text.h"

namespace platform {
namespace {

std::function<void(const std::string&)>& folderCheckedHook() {
  static std::function<void(const std::string&)> hook;
  return hook;
}

HANDLE handleOf(const CheckedFolder& folder) { return reinterpret_cast<HANDLE>(folder.handle()); }

std::string joined(const std::string& folder, const std::string& name) {
  return folder.empty() || folder.back() == '\\' ? folder + name : folder + "\\" + name;
}

}  // namespace

std::optional<CheckedFolder> CheckedFolder::open(const std::string& path, FolderTrust* why) {
  auto fail = [why](FolderTrust reason) -> std::optional<CheckedFolder> {
    if (why) *why = reason;
    return std::nullopt;
  };
  const std::wstring expected = win::fullLongPath(win::wide(path));
  HANDLE folder = CreateFileW(expected.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (folder == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return fail(error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? FolderTrust::Missing
                                                                               : FolderTrust::Unreadable);
  }
  win::UniqueHandle held(folder);
  BY_HANDLE_FILE_INFORMATION facts{};
  if (!GetFileInformationByHandle(folder, &facts)) return fail(FolderTrust::Unreadable);
  if (facts.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return fail(FolderTrust::Link);
  if (!(facts.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return fail(FolderTrust::NotAFolder);
  if (!win::handleIsAt(folder, expected)) return fail(FolderTrust::Link);
  if (why) *why = FolderTrust::Trusted;
  const std::string checked = win::utf8(expected);
  if (folderCheckedHook()) folderCheckedHook()(checked);
  return CheckedFolder(reinterpret_cast<std::intptr_t>(held.release()), checked);
}

std::optional<CheckedFolder> CheckedFolder::openParentOf(const std::string& filePath, std::string& name,
                                                         FolderTrust* why) {
  const std::size_t separator = filePath.find_last_of("\\/");
  name = separator == std::string::npos ? filePath : filePath.substr(separator + 1);
  if (name.empty() || name == "." || name == "..") {
    if (why) *why = FolderTrust::NotAFolder;
    return std::nullopt;
  }
  return open(separator == std::string::npos ? "." : filePath.substr(0, separator + 1), why);
}

CheckedFolder& CheckedFolder::operator=(CheckedFolder&& other) noexcept {
  if (this != &other) {
    if (handle_ != kNone) CloseHandle(reinterpret_cast<HANDLE>(handle_));
    handle_ = std::exchange(other.handle_, kNone);
    path_ = std::move(other.path_);
  }
  return *this;
}

CheckedFolder::~CheckedFolder() {
  if (handle_ != kNone) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

std::optional<CheckedFolder> CheckedFolder::privateSubfolder(const std::string& name, FolderTrust* why) const {
  const std::string folder = joined(path_, name);
  if (!createPrivateFolder(folder)) {
    if (why) *why = FolderTrust::ForeignOwner;
    return std::nullopt;
  }
  return open(folder, why);
}

// The system's temporary folder is the user's own: nobody else can take a name in it.
std::optional<CheckedFolder> CheckedFolder::ownFallbackSubfolder(const std::string&) const { return std::nullopt; }

// Held without delete sharing: it cannot go while held.
bool CheckedFolder::stillPresent() const { return handle_ != kNone; }

bool checkedFileExists(const std::string& path) {
  std::string name;
  const auto folder = CheckedFolder::openParentOf(path, name);
  if (!folder) return false;
  win::UniqueHandle file(win::openForAttributes(handleOf(*folder), win::wide(name)));
  if (file) return true;
  const DWORD error = GetLastError();
  return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

bool removeCheckedFile(const std::string& path) {
  std::string name;
  FolderTrust why = FolderTrust::Trusted;
  const auto folder = CheckedFolder::openParentOf(path, name, &why);
  if (!folder) return why == FolderTrust::Missing;
  return win::removeFromFolder(handleOf(*folder), win::wide(name));
}

std::optional<std::string> readCheckedFile(const std::string& path, std::size_t limit) {
  std::string name;
  const auto folder = CheckedFolder::openParentOf(path, name);
  if (!folder) return std::nullopt;
  win::UniqueHandle file(win::openInFolder(handleOf(*folder), win::wide(name), GENERIC_READ,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE, win::Disposition::OpenExisting));
  if (!file || GetFileType(file.get()) != FILE_TYPE_DISK) return std::nullopt;
  std::string text;
  char block[65536];
  DWORD got = 0;
  while (ReadFile(file.get(), block, sizeof block, &got, nullptr) && got > 0) {
    text.append(block, got);
    if (text.size() >= limit) {
      text.resize(limit);
      break;
    }
  }
  return text;
}

namespace win {

ScopedFolderCheckedHookForTesting::ScopedFolderCheckedHookForTesting(std::function<void(const std::string&)> hook) {
  folderCheckedHook() = std::move(hook);
}

ScopedFolderCheckedHookForTesting::~ScopedFolderCheckedHookForTesting() { folderCheckedHook() = nullptr; }

}  // namespace win
}  // namespace platform
