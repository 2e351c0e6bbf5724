/*
 * Turns sixteen random bytes into a version 4 GUID and prints it in two fixed layouts. newGuid
 * fills the fields that both printers read, and nothing is kept between calls.
 */
#include "telemetry/guid_text.h"

#include <cstdio>

#include "platform/random_bytes.h"

namespace weblog {

std::optional<Guid> newGuid() {
  std::array<std::uint8_t, 16> bytes{};
  if (!platform::fillRandomBytes(bytes.data(), bytes.size())) return std::nullopt;
  Guid guid;
  // Shifts put the first byte highest on any host, so bytes 12 34 56 78 print as 12345678.
  guid.data1 = static_cast<std::uint32_t>(bytes[0]) << 24 | static_cast<std::uint32_t>(bytes[1]) << 16 |
               static_cast<std::uint32_t>(bytes[2]) << 8 | bytes[3];
  guid.data2 = static_cast<std::uint16_t>(bytes[4] << 8 | bytes[5]);
  // The version takes the top four bits: 0xABCD becomes 0x4BCD.
  guid.data3 = static_cast<std::uint16_t>(((bytes[6] << 8 | bytes[7]) & 0x0FFF) | 0x4000);
  for (std::size_t i = 0; i < 8; ++i) guid.data4[i] = bytes[8 + i];
  // The variant takes the top two bits: 0xFF becomes 0xBF, 0x00 becomes 0x80.
  guid.data4[0] = static_cast<std::uint8_t>((guid.data4[0] & 0x3F) | 0x80);
  return guid;
}

std::string userGuidText(const Guid& g) {
  char text[40];
  std::snprintf(text, sizeof text, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", g.data1, g.data2, g.data3,
                g.data4[0], g.data4[1], g.data4[2], g.data4[3], g.data4[4], g.data4[5], g.data4[6], g.data4[7]);
  return text;
}

std::string sessionIdText(const Guid& g) {
  char text[40];
  std::snprintf(text, sizeof text, "%08X%04X%04x%02X%02X%02X%02X%02X%02X%02X%02X", g.data1, g.data2, g.data3,
                g.data4[0], g.data4[1], g.data4[2], g.data4[3], g.data4[4], g.data4[5], g.data4[6], g.data4[7]);
  return text;
}

}  // namespace weblog
