// The shell's "open" verb, and Explorer showing a file selected.
#include <windows.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>

#include "platform/shell_handlers.h"
#include "platform/win/wide_text.h"

namespace platform {

bool shellOpen(const std::string& urlOrPath) {
  if (const ShellHandler handler = testHandler(ShellRequest::Open)) return handler(urlOrPath);
  // The returned HINSTANCE is a status number, not a module handle, so it is compared as an
  // integer.
  const auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, L"open", win::wide(urlOrPath).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  return result > 32;  // ShellExecute's own success threshold
}

bool shellReveal(const std::string& path) {
  if (const ShellHandler handler = testHandler(ShellRequest::Reveal)) return handler(path);
  // SHOpenFolderAndSelectItems needs COM on this thread. S_FALSE, meaning already initialised,
  // also counts as success and needs its own CoUninitialize; a failed call must not be balanced.
  const HRESULT joined = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  bool shown = false;
  if (PIDLIST_ABSOLUTE item = ILCreateFromPathW(win::wide(path).c_str())) {
    // With a count of zero, item itself is selected in its parent folder.
    shown = SUCCEEDED(SHOpenFolderAndSelectItems(item, 0, nullptr, 0));
    ILFree(item);
  }
  if (SUCCEEDED(joined)) CoUninitialize();
  if (shown) return true;
  // A path without a separator stays whole, because npos takes the full string.
  const std::string folder = path.substr(0, path.find_last_of("\\/"));
  return shellOpen(folder.empty() ? path : folder);
}

}  // namespace platform
