/*
 * Compares where an open handle really is with where a path says it should be. The expected path
 * is made absolute and long by fullLongPath; handleIsAt asks the system for the handle's path,
 * strips it to the same form and compares the two. Both sides lose trailing separators by the same
 * helper, as any leftover difference in form would read as a different place. sameFile uses no
 * names at all.
 */
#include "platform/win/final_path.h"

#include <cwctype>

namespace platform::win {
namespace {

constexpr DWORD kLongest = 32768;

std::wstring withoutVerbatimPrefix(std::wstring path) {
  // The UNC form is tested first because it also begins with the shorter prefix:
  // \\?\UNC\server\share must become \\server\share, while the next line would leave
  // UNC\server\share.
  if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) return L"\\\\" + path.substr(8);
  if (path.rfind(L"\\\\?\\", 0) == 0) return path.substr(4);
  return path;
}

std::wstring withoutTrailingSeparator(std::wstring path) {
  while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
  return path;
}

bool samePath(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::towlower(a[i]) != std::towlower(b[i])) return false;
  }
  return true;
}

}  // namespace

std::wstring fullLongPath(const std::wstring& path) {
  std::wstring full(kLongest, L'\0');
  const DWORD length = GetFullPathNameW(path.c_str(), kLongest, full.data(), nullptr);
  if (length == 0 || length >= kLongest) return withoutTrailingSeparator(path);
  full.resize(length);
  std::wstring longer(kLongest, L'\0');
  const DWORD longLength = GetLongPathNameW(full.c_str(), longer.data(), kLongest);
  // A path that does not exist has no long form to look up, so the absolute form stands in for it.
  if (longLength == 0 || longLength >= kLongest) return withoutTrailingSeparator(full);
  longer.resize(longLength);
  return withoutTrailingSeparator(longer);
}

bool handleIsAt(HANDLE handle, const std::wstring& expected) {
  std::wstring final(kLongest, L'\0');
  const DWORD length = GetFinalPathNameByHandleW(handle, final.data(), kLongest, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (length == 0 || length >= kLongest) return false;
  final.resize(length);
  return samePath(withoutTrailingSeparator(withoutVerbatimPrefix(final)), expected);
}

bool sameFile(HANDLE a, HANDLE b) {
  BY_HANDLE_FILE_INFORMATION factsA{};
  BY_HANDLE_FILE_INFORMATION factsB{};
  // A file index is unique only within its volume, so the serial number has to match as well; if
  // either query fails, the files count as different.
  return GetFileInformationByHandle(a, &factsA) && GetFileInformationByHandle(b, &factsB) &&
         factsA.dwVolumeSerialNumber == factsB.dwVolumeSerialNumber && factsA.nFileIndexHigh == factsB.nFileIndexHigh &&
         factsA.nFileIndexLow == factsB.nFileIndexLow;
}

}  // namespace platform::win
