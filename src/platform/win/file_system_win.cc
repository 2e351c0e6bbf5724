#include <windows.h>

#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/file_system.h"
#include "platform/win/wide_text.h"

namespace platform {

std::string longPathForm(const std::string& path) {
  const std::wstring wide = win::wide(path);
  const DWORD needed = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return path;
  std::vector<wchar_t> full(needed);
  const DWORD length = GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
  if (length == 0 || length >= needed) return path;
  // The long form of each existing part (an 8.3 name becomes the real one).
  std::vector<wchar_t> longForm(32768);
  const DWORD longLength = GetLongPathNameW(full.data(), longForm.data(), static_cast<DWORD>(longForm.size()));
  if (longLength > 0 && longLength < longForm.size()) return win::utf8(std::wstring_view(longForm.data(), longLength));
  return win::utf8(std::wstring_view(full.data(), length));
}

bool createFolders(const std::string& path) {
  std::error_code error;
  const std::filesystem::path folder(win::wide(path));
  std::filesystem::create_directories(folder, error);
  return std::filesystem::is_directory(folder, error);
}

std::optional<std::uint64_t> freeDiskSpace(const std::string& path) {
  std::error_code error;
  std::filesystem::path folder = std::filesystem::absolute(std::filesystem::path(win::wide(path.empty() ? "." : path)), error);
  if (error) return std::nullopt;
  for (;;) {
    ULARGE_INTEGER available{};
    if (GetDiskFreeSpaceExW(folder.c_str(), &available, nullptr, nullptr)) return available.QuadPart;
    if (!folder.has_parent_path() || folder.parent_path() == folder) return std::nullopt;
    folder = folder.parent_path();
  }
}

// Windows starts any program file this user may read; nothing to add.
bool allowExecution(const std::string& path) {
  return GetFileAttributesW(win::wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace platform
