#include "log/server_text.h"

#include <cstdio>

namespace logging {
namespace {

std::string escaped(unsigned char c) {
  switch (c) {
    case '\r': return "\\r";
    case '\n': return "\\n";
    case '\t': return "\\t";
    case '\\': return "\\\\";
    default: break;
  }
  if (c >= 0x20 && c != 0x7f) return std::string(1, static_cast<char>(c));
  char hex[5];
  std::snprintf(hex, sizeof hex, "\\x%02x", c);
  return hex;
}

}  // namespace

std::string serverText(std::string_view text, std::size_t limit) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  std::string shown;
  std::size_t used = 0;
  for (; used < text.size(); ++used) {
    const std::string piece = escaped(static_cast<unsigned char>(text[used]));
    if (shown.size() + piece.size() > limit) break;
    shown += piece;
  }
  // A cut never splits a UTF-8 character: its lead byte goes with it.
  if (used < text.size()) {
    while (used > 0 && (static_cast<unsigned char>(text[used]) & 0xC0) == 0x80 &&
           static_cast<unsigned char>(text[used - 1]) >= 0x80) {
      --used;
      shown.pop_back();
    }
  }
  if (used < text.size()) shown += "... (" + std::to_string(text.size() - used) + " more bytes)";
  return shown;
}

}  // namespace logging
