// The network-alive test from the interface list: the stand-in for the system's
// "is the network alive" notification service.
#include <ifaddrs.h>
#include <net/if.h>

#include <atomic>

#include "platform/network_state.h"

namespace platform {
namespace {

// 0: no override; 1: alive; 2: down.
std::atomic<int> overrideState{0};

bool hasRunningInterface() {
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

}  // namespace

bool isNetworkAlive() {
  const int state = overrideState.load();
  if (state != 0) return state == 1;
  return hasRunningInterface();
}

ScopedNetworkStateForTesting::ScopedNetworkStateForTesting(bool alive) { set(alive); }
ScopedNetworkStateForTesting::~ScopedNetworkStateForTesting() { overrideState.store(0); }
void ScopedNetworkStateForTesting::set(bool alive) { overrideState.store(alive ? 1 : 2); }

}  // namespace platform
