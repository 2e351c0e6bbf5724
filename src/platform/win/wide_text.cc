/*
 * Converts text between UTF-8 and UTF-16 in two passes: one call measures, the second fills a
 * string of exactly that size.
 */
#include "platform/win/wide_text.h"

namespace platform::win {

std::wstring wide(std::string_view utf8Text) {
  if (utf8Text.empty()) return {};
  // With an explicit length no terminator is counted or written. The API rejects a length of zero,
  // hence the early return above.
  const int size = MultiByteToWideChar(CP_UTF8, 0, utf8Text.data(), static_cast<int>(utf8Text.size()), nullptr, 0);
  // A failed measurement gives size 0 and so an empty result.
  std::wstring text(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
  if (size > 0)
    MultiByteToWideChar(CP_UTF8, 0, utf8Text.data(), static_cast<int>(utf8Text.size()), text.data(), size);
  return text;
}

std::string utf8(std::wstring_view wideText) {
  if (wideText.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, wideText.data(), static_cast<int>(wideText.size()), nullptr, 0,
                                       nullptr, nullptr);
  std::string text(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  if (size > 0)
    WideCharToMultiByte(CP_UTF8, 0, wideText.data(), static_cast<int>(wideText.size()), text.data(), size, nullptr,
                        nullptr);
  return text;
}

}  // namespace platform::win
