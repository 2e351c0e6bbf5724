// UTF-8 to and from the UTF-16 text Win32 calls take. Any thread.
#pragma once

#include <windows.h>

#include <string>

namespace skinkit {

// The first call asks for the length and the second fills a string of exactly that size. Sizes are
// passed explicitly, so no terminator is counted and embedded nulls survive; empty text gives
// length 0 and an empty string.
inline std::wstring wideText(const std::string& text) {
  int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

inline std::string utf8Text(const std::wstring& wide) {
  int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), length, nullptr, nullptr);
  return text;
}

}  // namespace skinkit
