// The machine's identifiers as the analytics hits and the data report carry them: the system
// volume's serial and the MAC address of the adapter that reaches the internet.
// Reentrant; any thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/machine_identity.h"

namespace weblog {

// "%X" of the system volume's serial; empty when it cannot be read.
std::string volumeSerialText();

// The adapter with the routing interface's index when that is known; otherwise the first whose
// description holds "PCI" or whose type is Ethernet or 802.11, holds neither "Bluetooth" nor
// "Virtual", and has a six-byte address. Null when none qualifies.
const platform::NetworkAdapter* chooseMacAdapter(const std::vector<platform::NetworkAdapter>& adapters,
                                                 std::optional<int> routeInterfaceIndex);

// Six bytes "%02X" each of the chosen adapter; empty when none qualifies.
std::string macAddressText(const platform::NetworkAdapter* adapter);
std::string macAddressText();

// The Google Analytics client id: volume serial directly followed by the MAC address.
std::string clientId();

}  // namespace weblog
