// The system volume is the root filesystem, named by its UUID (/dev/disk/by-uuid) or, for
// filesystems without a block device of their own, by the id statvfs reports. Adapters come
// from sysfs; the route is the one the kernel picks for a connected UDP socket (which sends
// nothing).
#include "platform/machine_identity.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

namespace platform {
namespace {

namespace fs = std::filesystem;

// Gives an empty string when the file is missing or unreadable, which the callers treat as no
// value.
std::string readFirstLine(const fs::path& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

// Takes the first eight hex digits and skips the dashes: "1234-ABCD" gives 0x1234ABCD. With fewer
// than eight there is no serial.
std::optional<std::uint32_t> serialFromUuid(const std::string& uuid) {
  std::string hex;
  for (char c : uuid) {
    if (std::isxdigit(static_cast<unsigned char>(c))) hex += c;
    if (hex.size() == 8) break;
  }
  if (hex.size() < 8) return std::nullopt;
  // Eight hex digits fit 32 bits, so stoul can neither throw nor overflow here.
  return static_cast<std::uint32_t>(std::stoul(hex, nullptr, 16));
}

// The entries are links named by UUID. stat follows each one to its block device, whose own number
// (st_rdev) is compared with the device the root filesystem lies on.
std::optional<std::uint32_t> rootUuidSerial(dev_t rootDevice) {
  std::error_code error;
  for (fs::directory_iterator it("/dev/disk/by-uuid", error), end; !error && it != end; it.increment(error)) {
    struct stat device {};
    if (::stat(it->path().c_str(), &device) != 0 || !S_ISBLK(device.st_mode)) continue;
    if (device.st_rdev == rootDevice) return serialFromUuid(it->path().filename().string());
  }
  return std::nullopt;
}

// "aa:bb:cc:dd:ee:ff" into its bytes; empty for anything else or an all-zero address.
std::vector<std::uint8_t> parseHardwareAddress(const std::string& text) {
  std::vector<std::uint8_t> bytes;
  bool anyNonZero = false;
  // Each step covers two digits and the colon after them, so i stands on the first digit of a
  // pair. "00:1a" is read at 0 and 3 and gives {0x00, 0x1a}.
  for (std::size_t i = 0; i < text.size(); i += 3) {
    if (i + 2 > text.size() || (i + 2 < text.size() && text[i + 2] != ':')) return {};
    char* end = nullptr;
    const std::string pair = text.substr(i, 2);
    const unsigned long value = std::strtoul(pair.c_str(), &end, 16);
    // strtoul stops at the first character that is no hex digit, so both must have been consumed.
    if (end != pair.c_str() + 2) return {};
    anyNonZero |= value != 0;
    bytes.push_back(static_cast<std::uint8_t>(value));
  }
  return anyNonZero ? bytes : std::vector<std::uint8_t>{};
}

int readNumber(const fs::path& path, int fallback) {
  const std::string text = readFirstLine(path);
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  // strtol on an empty text also ends at the terminating zero, so emptiness needs its own test or
  // a missing file would read as 0.
  return text.empty() || *end != '\0' ? fallback : static_cast<int>(value);
}

// Builds the description from the interface name and what sysfs shows, for example "eth0 PCI" or
// "docker0 Virtual".
std::string adapterDescription(const fs::path& device, const std::string& name) {
  std::string description = name;
  std::error_code error;
  // The "device" link is there only for interfaces backed by a device on some bus.
  if (!fs::exists(device / "device", error)) {
    description += " Virtual";
  } else if (fs::canonical(device / "device" / "subsystem", error).filename() == "pci") {
    description += " PCI";
  }
  std::ifstream uevent(device / "uevent");
  for (std::string line; std::getline(uevent, line);) {
    if (line == "DEVTYPE=bluetooth") description += " Bluetooth";
  }
  return description;
}

struct IfAddrsDeleter {
  void operator()(ifaddrs* list) const { freeifaddrs(list); }
};

// Closes the descriptor on every return path. It must not be copied, or the same descriptor would
// be closed twice.
struct FileDescriptor {
  int fd;
  ~FileDescriptor() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

// The UUID is tried first; the filesystem id serves when no entry matches the root device or the
// UUID is too short. A zero id counts as none.
std::optional<std::uint32_t> systemVolumeSerial() {
  struct stat root {};
  if (::stat("/", &root) != 0) return std::nullopt;
  if (auto serial = rootUuidSerial(root.st_dev)) return serial;
  struct statvfs volume {};
  if (::statvfs("/", &volume) != 0 || volume.f_fsid == 0) return std::nullopt;
  // Only the low 32 bits are kept.
  return static_cast<std::uint32_t>(volume.f_fsid);
}

std::vector<NetworkAdapter> networkAdapters() {
  std::vector<NetworkAdapter> adapters;
  std::error_code error;
  for (fs::directory_iterator it("/sys/class/net", error), end; !error && it != end; it.increment(error)) {
    const fs::path device = it->path();
    const std::string name = device.filename().string();
    const int arpType = readNumber(device / "type", -1);
    // An entry without a readable type, such as the bonding_masters file, gives -1 and is skipped
    // along with the loopback interface.
    if (arpType < 0 || arpType == ARPHRD_LOOPBACK) continue;
    NetworkAdapter adapter;
    adapter.address = parseHardwareAddress(readFirstLine(device / "address"));
    // Interfaces without a hardware address, or with one of all zeros, are left out.
    if (adapter.address.empty()) continue;
    adapter.interfaceIndex = readNumber(device / "ifindex", 0);
    // Tested before the ARP type because Wi-Fi interfaces commonly report ARPHRD_ETHER too and
    // would otherwise pass as wired.
    if (fs::exists(device / "wireless", error) || fs::exists(device / "phy80211", error)) {
      adapter.type = kAdapterTypeIeee80211;
    } else if (arpType == ARPHRD_ETHER) {
      adapter.type = kAdapterTypeEthernet;
    }
    adapter.description = adapterDescription(device, name);
    adapters.push_back(std::move(adapter));
  }
  return adapters;
}

// Asks the kernel which local address it would use towards the given one, then finds the interface
// that carries that address. The index is of the same kind as NetworkAdapter's interfaceIndex, so
// the two can be compared. Only a numeric IPv4 address is accepted; a host name gives no result.
std::optional<int> routeInterfaceIndex(const std::string& ipv4Address) {
  sockaddr_in remote{};
  remote.sin_family = AF_INET;
  remote.sin_port = htons(53);
  if (::inet_pton(AF_INET, ipv4Address.c_str(), &remote.sin_addr) != 1) return std::nullopt;
  FileDescriptor socket{::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)};
  if (socket.fd < 0) return std::nullopt;
  // Fails when there is no route to the address, which ends the lookup.
  if (::connect(socket.fd, reinterpret_cast<const sockaddr*>(&remote), sizeof remote) != 0) return std::nullopt;
  sockaddr_in local{};
  socklen_t length = sizeof local;
  if (::getsockname(socket.fd, reinterpret_cast<sockaddr*>(&local), &length) != 0 ||
      local.sin_addr.s_addr == htonl(INADDR_ANY))
    return std::nullopt;

  ifaddrs* raw = nullptr;
  if (::getifaddrs(&raw) != 0) return std::nullopt;
  std::unique_ptr<ifaddrs, IfAddrsDeleter> list(raw);
  for (const ifaddrs* entry = list.get(); entry; entry = entry->ifa_next) {
    // Entries without an address are listed with a null ifa_addr, so this must be tested before
    // the family.
    if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET) continue;
    const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
    if (address->sin_addr.s_addr != local.sin_addr.s_addr) continue;
    // Zero means the name no longer belongs to an interface.
    const unsigned index = ::if_nametoindex(entry->ifa_name);
    if (index != 0) return static_cast<int>(index);
  }
  return std::nullopt;
}

}  // namespace platform
