// Whether the machine has a network connection: the download driver's network-alive test.
// An interface that is up and running and is not the loopback counts as a connection.
// Any thread.
#pragma once

namespace platform {

bool isNetworkAlive();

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
