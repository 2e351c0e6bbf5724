// SENS's network-alive test.
#include <windows.h>
#include <sensapi.h>

#include <atomic>

#include "platform/network_state.h"

namespace platform {
namespace {

// 0: no override; 1: alive; 2: down.
std::atomic<int> overrideState{0};

}  // namespace

bool isNetworkAlive() {
  const int state = overrideState.load();
  if (state != 0) return state == 1;
  DWORD flags = 0;
  return IsNetworkAlive(&flags) != FALSE && GetLastError() == ERROR_SUCCESS;
}

ScopedNetworkStateForTesting::ScopedNetworkStateForTesting(bool alive) { set(alive); }
ScopedNetworkStateForTesting::~ScopedNetworkStateForTesting() { overrideState.store(0); }
void ScopedNetworkStateForTesting::set(bool alive) { overrideState.store(alive ? 1 : 2); }

}  // namespace platform
