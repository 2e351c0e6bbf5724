// The user's folders from the system: GetTempPath and the known folders (the desktop and
// the 32-bit Program Files folder, as the 32-bit program sees it).
#include <windows.h>
#include <shlobj.h>

#include "platform/file_system.h"
#include "platform/special_folders.h"
#include "platform/win/wide_text.h"
#include "settings/settings.h"

namespace platform {
namespace {

std::string knownFolder(REFKNOWNFOLDERID id) {
  PWSTR path = nullptr;
  std::string text;
  if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path))) text = win::utf8(path);
  CoTaskMemFree(path);
  return text;
}

std::string withoutTrailingSeparator(std::string path) {
  while (path.size() > 3 && (path.back() == '\\' || path.back() == '/')) path.pop_back();
  return path;
}

}  // namespace

std::string temporaryFolder() {
  wchar_t buffer[MAX_PATH + 2] = {};
  const DWORD length = GetTempPathW(MAX_PATH + 1, buffer);
  if (length == 0 || length > MAX_PATH + 1) return "C:\\Windows\\Temp";
  return withoutTrailingSeparator(win::utf8(std::wstring_view(buffer, length)));
}

std::string homeFolder() { return knownFolder(FOLDERID_Profile); }

// The system's temporary folder is the user's own already; the run's files get a folder of
// their own in it that only this user may enter.
std::string privateTemporaryFolder(std::string* problem) {
  const std::string folder = temporaryFolder() + "\\wayloft";
  if (createPrivateFolder(folder)) return folder;
  if (problem) *problem = folder + " cannot be made private to this user";
  return {};
}

std::string userLogFolder() {
  const std::string folder = knownFolder(FOLDERID_LocalAppData) + "\\wayloft";
  return createPrivateFolder(folder) ? folder : std::string();
}

std::string desktopFolder() { return knownFolder(FOLDERID_Desktop); }

std::string programFilesFolder() {
  std::string configured = settings::value(settings::Setting::ProgramFilesDir);
  if (!configured.empty()) return configured;
  return knownFolder(FOLDERID_ProgramFilesX86);
}

}  // namespace platform
