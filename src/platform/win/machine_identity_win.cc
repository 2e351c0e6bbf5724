// The system volume's serial number, the IP Helper's adapter list and its best route.
#include <winsock2.h>
#include <windows.h>
#include <iphlpapi.h>
#include <ws2tcpip.h>

#include <vector>

#include "platform/machine_identity.h"
#include "platform/win/wide_text.h"

namespace platform {

std::optional<std::uint32_t> systemVolumeSerial() {
  wchar_t windowsFolder[MAX_PATH] = {};
  const UINT length = GetSystemWindowsDirectoryW(windowsFolder, MAX_PATH);
  // When the buffer is too small the call returns the size it needs, so MAX_PATH or more means no
  // path was written; under three characters there is no drive root to cut out.
  if (length < 3 || length >= MAX_PATH) return std::nullopt;
  const std::wstring root(windowsFolder, 3);  // "C:\"
  DWORD serial = 0;
  // The root must keep its trailing backslash, which this call requires.
  if (!GetVolumeInformationW(root.c_str(), nullptr, 0, &serial, nullptr, nullptr, nullptr, 0)) return std::nullopt;
  return serial;
}

std::vector<NetworkAdapter> networkAdapters() {
  std::vector<NetworkAdapter> adapters;
  ULONG size = 16 * 1024;
  std::vector<unsigned char> buffer;
  // Starts as an overflow so that the loop runs at least once.
  ULONG result = ERROR_BUFFER_OVERFLOW;
  for (int attempt = 0; attempt < 3 && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
    buffer.resize(size);
    // On overflow the call writes the size it needs into size, and the next round grows the buffer
    // to that. Adapters may appear between two calls, hence more than one retry, and the limit of
    // three keeps it from going on endlessly.
    result = GetAdaptersInfo(reinterpret_cast<IP_ADAPTER_INFO*>(buffer.data()), &size);
  }
  if (result != ERROR_SUCCESS) return adapters;
  // The entries are linked by pointers into buffer, so it must not be resized during the walk.
  for (auto* info = reinterpret_cast<IP_ADAPTER_INFO*>(buffer.data()); info; info = info->Next) {
    // Loopback and adapters with no hardware address are left out, so each address returned has at
    // least one byte.
    if (info->Type == MIB_IF_TYPE_LOOPBACK || info->AddressLength == 0) continue;
    NetworkAdapter adapter;
    adapter.interfaceIndex = static_cast<int>(info->Index);
    adapter.type = static_cast<int>(info->Type);
    adapter.description = info->Description;
    adapter.address.assign(info->Address, info->Address + info->AddressLength);
    adapters.push_back(std::move(adapter));
  }
  return adapters;
}

std::optional<int> routeInterfaceIndex(const std::string& ipv4Address) {
  IN_ADDR address{};
  if (InetPtonW(AF_INET, win::wide(ipv4Address).c_str(), &address) != 1) return std::nullopt;
  DWORD index = 0;
  // InetPtonW leaves the address in network byte order, which is the order GetBestInterface takes,
  // so no swap is needed.
  if (GetBestInterface(address.S_un.S_addr, &index) != NO_ERROR) return std::nullopt;
  return static_cast<int>(index);
}

}  // namespace platform
