// What a shaping proxy imitates: where it listens and forwards (loopback only), the link's
// round trip, its rates and its faults, and how long it may live. Plain data, filled in
// before ShapingProxy::open.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "shaper/loopback_endpoint.h"

namespace shaper {

struct ShaperOptions {
  LoopbackEndpoint listen;  // port 0: any free port
  LoopbackEndpoint target;
  // Paid half on the way up and half on the way down; a new connection pays one more for
  // its handshake before its first bytes leave.
  std::chrono::microseconds roundTrip{0};
  double connectionRate = 0;  // bytes per second, each direction of each connection; 0: unlimited
  double sharedRate = 0;      // bytes per second, each direction, all connections together; 0: unlimited
  // Mean of the server-to-client bytes after which a connection is reset; each connection
  // draws its own count, evenly between half and one and a half times the mean. 0: never.
  std::uint64_t cutMean = 0;
  std::uint64_t seed = 1;                        // the n-th connection's cut depends only on it and n
  std::size_t window = std::size_t{4} << 20;     // bytes one direction holds on its way through
  std::chrono::milliseconds lifetime{std::chrono::minutes(10)};
};

}  // namespace shaper
