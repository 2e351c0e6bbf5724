// Conversions between the wide text of the window side (std::wstring, one code point per
// unit) and narrow text. In this port the "ANSI code page" is UTF-8. Text that is not
// valid in its encoding becomes U+FFFD for each bad sequence; nothing fails. Reentrant.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace FuntionImpl {

inline constexpr unsigned kCodePageAnsi = 0;  // the system's narrow encoding: UTF-8 here
inline constexpr unsigned kCodePageUtf8 = 65001;

std::string toAnsi(std::wstring_view text);
std::string toUtf8(std::wstring_view text);
// Other code pages ("936", "1252") go through the C library's converters; a code page
// the system does not know gives empty text, as the system conversion does.
std::wstring toWide(std::string_view text, unsigned codePage = kCodePageAnsi);

// How many UTF-16 units the UTF-8 text takes (the unit of Windows' length limits).
std::size_t utf16Length(std::string_view utf8);

}  // namespace FuntionImpl
