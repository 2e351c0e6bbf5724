// The network-alive test from the interface list: the stand-in for the system's
// "is the network alive" notification service.
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include "platform/network_state_system.h"

namespace platform::network_system {

// True once an interface other than loopback is up, running and listed with an address of any
// family. The loop ends through its condition, so the list is freed on both outcomes.
bool connected() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return false;
  bool alive = false;
  for (const ifaddrs* entry = list; entry != nullptr && !alive; entry = entry->ifa_next) {
    const unsigned flags = entry->ifa_flags;
    alive = entry->ifa_addr != nullptr && (flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK);
  }
  freeifaddrs(list);
  return alive;
}

bool isLoopbackHost(std::string host) {
  // URLs write IPv6 hosts in brackets, which inet_pton does not take: "[::1]" becomes "::1".
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  if (host == "localhost") return true;
  in_addr v4{};
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  return inet_pton(AF_INET6, host.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

}  // namespace platform::network_system
