#include "platform/code_page.h"
#include "platform/win/wide_text.h"

namespace platform {

std::optional<std::string> codePageToUtf8(std::string_view text, unsigned codePage) {
  if (!IsValidCodePage(codePage)) return std::nullopt;
  if (text.empty()) return std::string();
  // Without MB_ERR_INVALID_CHARS the system puts U+FFFD (or the code page's default) in place
  // of each sequence it cannot map, as the call the installer always made.
  const int size = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (size <= 0) return std::nullopt;
  std::wstring wideText(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), wideText.data(), size);
  return win::utf8(wideText);
}

}  // namespace platform
