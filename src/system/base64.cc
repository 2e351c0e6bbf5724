/*
 * Decodes strictly: bytes are gathered six bits at a time, and a single irregularity rejects the
 * whole text. Empty text is valid and gives an empty string.
 */
#include "system/base64.h"

#include <cstdint>

namespace FuntionImpl {
namespace {

int sextet(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

std::optional<std::string> base64Decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  // At most two '=' are taken off the end; one anywhere else reaches sextet and is refused.
  std::size_t padding = 0;
  while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') ++padding;
  const std::string_view data = text.substr(0, text.size() - padding);
  std::string decoded;
  decoded.reserve(data.size() * 3 / 4);
  std::uint32_t bits = 0;
  int bitCount = 0;
  for (const char c : data) {
    const int value = sextet(c);
    if (value < 0) return std::nullopt;
    bits = (bits << 6) | static_cast<std::uint32_t>(value);
    bitCount += 6;
    if (bitCount >= 8) {
      bitCount -= 8;
      decoded += static_cast<char>((bits >> bitCount) & 0xFF);
    }
  }
  // Bits that fill no byte must be zero: "QQ==" leaves 0000 and gives "A", while "QR==" leaves
  // 0001 and is refused.
  if ((bits & ((1u << bitCount) - 1)) != 0) return std::nullopt;
  return decoded;
}

}  // namespace FuntionImpl
