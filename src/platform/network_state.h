// Whether the machine has a network connection: the download driver's network-alive test.
// An interface that is up and running and is not the loopback counts as a connection.
// Any thread.
#pragma once

#include <string>

namespace platform {

bool isNetworkAlive();
// Whether the network needed to reach `host` (a name or an address literal) is there: a
// loopback host needs no interface but the loopback. The test override answers for every host.
bool isNetworkAliveFor(const std::string& host);

// Makes isNetworkAlive() answer `alive` for the life of the object, in every thread.
// Tests only; overrides do not nest.
class ScopedNetworkStateForTesting {
 public:
  explicit ScopedNetworkStateForTesting(bool alive);
  ScopedNetworkStateForTesting(const ScopedNetworkStateForTesting&) = delete;
  ScopedNetworkStateForTesting& operator=(const ScopedNetworkStateForTesting&) = delete;
  ~ScopedNetworkStateForTesting();

  void set(bool alive);
};

}  // namespace platform
