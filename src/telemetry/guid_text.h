// New random GUIDs printed as the web-log component stores them. Reentrant; any thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace weblog {

struct Guid {
  std::uint32_t data1 = 0;
  std::uint16_t data2 = 0;
  std::uint16_t data3 = 0;
  std::array<std::uint8_t, 8> data4{};
};

// A random (version 4) GUID; absent when the system has no randomness to give.
std::optional<Guid> newGuid();

// "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X": the user GUID.
std::string userGuidText(const Guid& guid);

// "%08X%04X%04x%02X%02X%02X%02X%02X%02X%02X%02X" (the third group in lower case): the
// data report's session id.
std::string sessionIdText(const Guid& guid);

}  // namespace weblog
