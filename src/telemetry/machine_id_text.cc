/*
 * Builds a client id from the system volume's serial and one network adapter's MAC address, both
 * in upper-case hex. macAddressText() lists the adapters, lets chooseMacAdapter pick one and
 * formats it. A part that cannot be read becomes empty text, so the id may be shorter or empty.
 */
#include "telemetry/machine_id_text.h"

#include <cstdio>

namespace weblog {

std::string volumeSerialText() {
  const std::optional<std::uint32_t> serial = platform::systemVolumeSerial();
  if (!serial) return {};
  char text[16];
  // No zero padding: 0x0012ABCD prints as 12ABCD.
  std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(*serial));
  return text;
}

const platform::NetworkAdapter* chooseMacAdapter(const std::vector<platform::NetworkAdapter>& adapters,
                                                 std::optional<int> routeInterfaceIndex) {
  if (routeInterfaceIndex) {
    for (const auto& adapter : adapters)
      if (adapter.interfaceIndex == *routeInterfaceIndex) return &adapter;
    // A known route without a matching adapter does not fall back to the search below.
    return nullptr;
  }
  for (const auto& adapter : adapters) {
    const bool physical = adapter.description.find("PCI") != std::string::npos ||
                          adapter.type == platform::kAdapterTypeEthernet ||
                          adapter.type == platform::kAdapterTypeIeee80211;
    // Exclusion wins over type: an Ethernet adapter described as "Virtual" is passed over.
    const bool excluded = adapter.description.find("Bluetooth") != std::string::npos ||
                          adapter.description.find("Virtual") != std::string::npos;
    if (physical && !excluded && adapter.address.size() == 6) return &adapter;
  }
  return nullptr;
}

std::string macAddressText(const platform::NetworkAdapter* adapter) {
  // The route match does not check the address length, so it is checked here before six bytes are
  // read.
  if (!adapter || adapter->address.size() < 6) return {};
  char text[16];
  const auto& a = adapter->address;
  std::snprintf(text, sizeof text, "%02X%02X%02X%02X%02X%02X", a[0], a[1], a[2], a[3], a[4], a[5]);
  return text;
}

std::string macAddressText() {
  const std::vector<platform::NetworkAdapter> adapters = platform::networkAdapters();
  // The chosen pointer points into adapters, which must outlive the formatting.
  return macAddressText(chooseMacAdapter(adapters, platform::routeInterfaceIndex("8.8.8.8")));
}

std::string clientId() { return volumeSerialText() + macAddressText(); }

}  // namespace weblog
