#include "system/text_conversion.h"

#include <cstdint>
#include <optional>
#include <string>

#include "platform/code_page.h"

namespace FuntionImpl {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
// Wide text is UTF-16 where wchar_t has 16 bits (Windows), one code point per unit where it
// has 32 (Linux).
constexpr bool kWideIsUtf16 = sizeof(wchar_t) == 2;
static_assert(sizeof(wchar_t) == 2 || sizeof(wchar_t) == 4);

bool isScalarValue(char32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

void appendUtf8(std::string& out, char32_t c) {
  if (!isScalarValue(c)) c = kReplacement;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Decodes one code point at `pos` and advances past it. A bad sequence gives U+FFFD and
// advances past its longest valid beginning (at least one byte), as the Unicode standard
// recommends.
char32_t decodeUtf8(std::string_view text, std::size_t& pos) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(pos++);
  if (lead < 0x80) return lead;
  int continuations = 0;
  char32_t c = 0;
  std::uint8_t low = 0x80;
  std::uint8_t high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    continuations = 1;
    c = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    continuations = 2;
    c = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    continuations = 3;
    c = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return kReplacement;
  }
  for (int i = 0; i < continuations; ++i) {
    if (pos >= text.size() || byte(pos) < low || byte(pos) > high) return kReplacement;
    c = (c << 6) | (byte(pos++) & 0x3F);
    low = 0x80;
    high = 0xBF;
  }
  return c;
}

void appendWide(std::wstring& out, char32_t c) {
  if (kWideIsUtf16 && c > 0xFFFF) {
    c -= 0x10000;
    out += static_cast<wchar_t>(0xD800 + (c >> 10));
    out += static_cast<wchar_t>(0xDC00 + (c & 0x3FF));
  } else {
    out += static_cast<wchar_t>(c);
  }
}

// Decodes one code point of wide text at `pos` and advances past it; a lone surrogate
// gives U+FFFD.
char32_t decodeWide(std::wstring_view text, std::size_t& pos) {
  const char32_t unit = static_cast<char32_t>(text[pos++]) & (kWideIsUtf16 ? 0xFFFF : 0xFFFFFFFF);
  if (!kWideIsUtf16 || unit < 0xD800 || unit > 0xDFFF) return unit;
  if (unit >= 0xDC00 || pos >= text.size()) return kReplacement;
  const char32_t low = static_cast<char32_t>(text[pos]) & 0xFFFF;
  if (low < 0xDC00 || low > 0xDFFF) return kReplacement;
  ++pos;
  return 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
}

std::wstring fromUtf8(std::string_view text) {
  std::wstring wide;
  wide.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) appendWide(wide, decodeUtf8(text, pos));
  return wide;
}

bool isUtf8CodePage(unsigned codePage) {
  // The ANSI, OEM, Macintosh and thread code pages are all the system's UTF-8 here.
  return codePage <= 3 || codePage == kCodePageUtf8;
}

}  // namespace

std::string toUtf8(std::wstring_view text) {
  std::string narrow;
  narrow.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) appendUtf8(narrow, decodeWide(text, pos));
  return narrow;
}

std::string toAnsi(std::wstring_view text) { return toUtf8(text); }

std::wstring toWide(std::string_view text, unsigned codePage) {
  if (isUtf8CodePage(codePage)) return fromUtf8(text);
  const std::optional<std::string> utf8 = platform::codePageToUtf8(text, codePage);
  return utf8 ? fromUtf8(*utf8) : std::wstring();
}

std::size_t utf16Length(std::string_view utf8) {
  std::size_t units = 0;
  for (std::size_t pos = 0; pos < utf8.size();) units += decodeUtf8(utf8, pos) > 0xFFFF ? 2 : 1;
  return units;
}

}  // namespace FuntionImpl
