// Facts that identify this machine to the maker's analytics: the serial number of the
// system volume and the network adapters with the one that routes to the internet.
// Reentrant: every call asks the system again; any thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The adapter types the selection cares about (the classic IANA interface types).
inline constexpr int kAdapterTypeEthernet = 6;
inline constexpr int kAdapterTypeIeee80211 = 71;
inline constexpr int kAdapterTypeOther = 1;

struct NetworkAdapter {
  int interfaceIndex = 0;
  int type = kAdapterTypeOther;
  std::string description;  // names the bus ("PCI"), "Virtual" or "Bluetooth" where that is known
  std::vector<std::uint8_t> address;
};

// The serial number of the volume the system lives on; absent when it cannot be read.
std::optional<std::uint32_t> systemVolumeSerial();

// Every adapter with a hardware address, loopback excepted.
std::vector<NetworkAdapter> networkAdapters();

// The index of the interface that would carry traffic to the IPv4 address; absent when
// there is no route.
std::optional<int> routeInterfaceIndex(const std::string& ipv4Address);

}  // namespace platform
