/*
 * Turns bytes into text that can travel in a request: two percent-encoders that differ in the
 * characters they keep, their hexadecimal case and their handling of blanks, and a Base64 encoder.
 * Both percent-encoders share one loop over single bytes, so a multi-byte character comes out as
 * one escape per byte. Nothing is kept between calls, and empty input gives empty output.
 */
#include "telemetry/text_encoding.h"

#include <cstdint>

namespace weblog {
namespace {

// Compared by range, since std::isalnum follows the C locale and could let bytes above 0x7F
// through unescaped.
bool isAlphanumeric(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Letters, digits and the `kept` characters pass; a blank becomes "+" when asked; every
// other byte is "%" and two hexadecimal digits of `digits`.
std::string percentEncode(std::string_view text, std::string_view kept, const char* digits, bool blankAsPlus) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    // The cast keeps bytes from 0x80 up positive; a negative char shifted right would index before
    // the start of `digits`.
    const auto c = static_cast<unsigned char>(ch);
    if (isAlphanumeric(c) || kept.find(ch) != std::string_view::npos) {
      out += ch;
    } else if (blankAsPlus && ch == ' ') {
      out += '+';
    } else {
      out += '%';
      out += digits[c >> 4];
      out += digits[c & 0x0F];
    }
  }
  return out;
}

}  // namespace

std::string urlEncode(std::string_view text) {
  return percentEncode(text, "-_.!~&=*'()", "0123456789abcdef", false);
}

std::string formEncode(std::string_view text) { return percentEncode(text, "-_.~", "0123456789ABCDEF", true); }

std::string base64Encode(std::string_view bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Four characters for each started group of three bytes: 4 bytes give (4 + 2) / 3 * 4 = 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t group = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 16 |
                                static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8 |
                                static_cast<unsigned char>(bytes[i + 2]);
    // Takes six bits at a time from the top: "Man" is 0x4D616E, which gives the indices 19, 22, 5
    // and 46, thus "TWFu".
    for (int shift = 18; shift >= 0; shift -= 6) out += kAlphabet[(group >> shift) & 0x3F];
  }
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    // One byte left over gives two characters and two "=", two bytes give three characters and one
    // "=". A single "M" (0x4D) gives the indices 19 and 16, thus "TQ==".
    std::uint32_t group = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
    if (rest == 2) group |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
    out += kAlphabet[(group >> 18) & 0x3F];
    out += kAlphabet[(group >> 12) & 0x3F];
    out += rest == 2 ? kAlphabet[(group >> 6) & 0x3F] : '=';
    out += '=';
  }
  return out;
}

}  // namespace weblog
