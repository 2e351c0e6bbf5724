#include "system/text_conversion.h"

#include <errno.h>
#include <iconv.h>

#include <cstdint>
#include <string>

namespace FuntionImpl {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
static_assert(sizeof(wchar_t) == 4, "wide text holds one code point per unit here");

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

std::wstring fromUtf8(std::string_view text) {
  std::wstring wide;
  wide.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) wide += static_cast<wchar_t>(decodeUtf8(text, pos));
  return wide;
}

class Converter {
 public:
  explicit Converter(const std::string& from) : handle_(iconv_open("UTF-8", from.c_str())) {}
  ~Converter() {
    if (ok()) iconv_close(handle_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool ok() const { return handle_ != reinterpret_cast<iconv_t>(-1); }

  // The text in UTF-8; each sequence the code page does not define becomes U+FFFD.
  std::string toUtf8(std::string_view text) {
    std::string result;
    char buffer[256];
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    while (inLeft > 0) {
      char* out = buffer;
      std::size_t outLeft = sizeof buffer;
      const std::size_t done = iconv(handle_, &in, &inLeft, &out, &outLeft);
      const int error = errno;
      result.append(buffer, static_cast<std::size_t>(out - buffer));
      if (done != static_cast<std::size_t>(-1) || error == E2BIG) continue;
      appendUtf8(result, kReplacement);
      if (error == EINVAL) break;  // cut short at the end
      ++in;
      --inLeft;
      iconv(handle_, nullptr, nullptr, nullptr, nullptr);
    }
    return result;
  }

 private:
  iconv_t handle_;
};

bool isUtf8CodePage(unsigned codePage) {
  // The ANSI, OEM, Macintosh and thread code pages are all the system's UTF-8 here.
  return codePage <= 3 || codePage == kCodePageUtf8;
}

}  // namespace

std::string toUtf8(std::wstring_view text) {
  std::string narrow;
  narrow.reserve(text.size());
  for (const wchar_t c : text) appendUtf8(narrow, static_cast<char32_t>(c));
  return narrow;
}

std::string toAnsi(std::wstring_view text) { return toUtf8(text); }

std::wstring toWide(std::string_view text, unsigned codePage) {
  if (isUtf8CodePage(codePage)) return fromUtf8(text);
  Converter converter("CP" + std::to_string(codePage));
  if (!converter.ok()) return {};
  return fromUtf8(converter.toUtf8(text));
}

std::size_t utf16Length(std::string_view utf8) {
  std::size_t units = 0;
  for (std::size_t pos = 0; pos < utf8.size();) units += decodeUtf8(utf8, pos) > 0xFFFF ? 2 : 1;
  return units;
}

}  // namespace FuntionImpl
