// How a trust status is written wherever a person reads it (the log, wayloft-sign, the
// README): eight hexadecimal digits and the status's name, "0x800B0100 TRUST_E_NOSIGNATURE".
// Pure; any thread.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// "0x800B0100"; 0 is "0x00000000".
std::string trustStatusHex(std::uint32_t status);
// The status's name ("TRUST_E_NOSIGNATURE", "SUCCESS"); empty for one this program never gives.
const char* trustStatusName(std::uint32_t status);
// The two joined by a blank, or the number alone without a name.
std::string trustStatusText(std::uint32_t status);

}  // namespace platform
