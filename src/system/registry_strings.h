// String values of the registry as the installer reads and writes them (first-run marker
// "GA_PC" and the like), on the registry of src/platform through its 32-bit view.
// Reentrant; any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/registry.h"

namespace FuntionImpl {

// The read buffer holds 260 bytes: 129 UTF-16 units and the terminating zero.
inline constexpr std::size_t kRegStringMaxUnits = 129;

// The value's text; empty when the key or the value cannot be read, the value is not a
// string, or it is longer than kRegStringMaxUnits UTF-16 units.
std::string readRegString(platform::RegistryRoot root, std::string_view subKey, std::string_view valueName);

// Creates the key when missing. True when the value was written.
[[nodiscard]] bool writeRegString(platform::RegistryRoot root, std::string_view subKey, std::string_view valueName,
                                  std::string_view text);

}  // namespace FuntionImpl
