// The test override and the loopback rule, over each system's own test.
#include "platform/network_state.h"

#include <atomic>

#include "platform/network_state_system.h"

namespace platform {
namespace {

// 0: no override; 1: alive; 2: down.
std::atomic<int> overrideState{0};

}  // namespace

bool isNetworkAliveFor(const std::string& host) {
  const int state = overrideState.load();
  if (state != 0) return state == 1;
  return network_system::isLoopbackHost(host) || network_system::connected();
}

bool isNetworkAlive() {
  const int state = overrideState.load();
  if (state != 0) return state == 1;
  return network_system::connected();
}

ScopedNetworkStateForTesting::ScopedNetworkStateForTesting(bool alive) { set(alive); }
ScopedNetworkStateForTesting::~ScopedNetworkStateForTesting() { overrideState.store(0); }
void ScopedNetworkStateForTesting::set(bool alive) { overrideState.store(alive ? 1 : 2); }

}  // namespace platform
