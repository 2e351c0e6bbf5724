#include "log/server_text.h"

#include <cstdint>
#include <cstdio>

namespace logging {
namespace {

std::string hexEscaped(unsigned char c) {
  char hex[5];
  std::snprintf(hex, sizeof hex, "\\x%02x", c);
  return hex;
}

std::string escaped(unsigned char c) {
  switch (c) {
    case '\r': return "\\r";
    case '\n': return "\\n";
    case '\t': return "\\t";
    case '\\': return "\\\\";
    default: break;
  }
  if (c >= 0x20 && c != 0x7f) return std::string(1, static_cast<char>(c));
  return hexEscaped(c);
}

// Bytes of the well-formed UTF-8 character at `at`, 0 when none starts there. A C1 control
// (U+0080 to U+009F) counts as none: some terminals act on it as on an escape.
std::size_t characterLength(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t length = 0;
  std::uint32_t code = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    code = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    code = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    code = lead & 0x07;
  } else {
    return 0;
  }
  if (text.size() - at < length) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[at + k]);
    if ((next & 0xC0) != 0x80) return 0;
    code = (code << 6) | (next & 0x3F);
  }
  constexpr std::uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};  // shorter forms are overlong
  if (code < kLeast[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) || code < 0xA0) return 0;
  return length;
}

}  // namespace

std::string serverText(std::string_view text, std::size_t limit) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  std::string shown;
  std::size_t used = 0;
  // Piece by piece, a whole character or one escape each, so a cut never splits either.
  while (used < text.size()) {
    const auto c = static_cast<unsigned char>(text[used]);
    std::size_t length = 1;
    std::string piece;
    if (c < 0x80) {
      piece = escaped(c);
    } else if (length = characterLength(text, used); length > 0) {
      piece = std::string(text.substr(used, length));
    } else {
      length = 1;
      piece = hexEscaped(c);
    }
    if (shown.size() + piece.size() > limit) break;
    shown += piece;
    used += length;
  }
  if (used < text.size()) shown += "... (" + std::to_string(text.size() - used) + " more bytes)";
  return shown;
}

}  // namespace logging
