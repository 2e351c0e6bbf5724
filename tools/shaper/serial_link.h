// A link that carries one chunk at a time at a fixed rate: a chunk may start only when the
// link has finished the one before it. This is a token bucket whose burst is a single
// chunk, so nothing crosses faster than the rate. Owned by the proxy's loop thread.
#pragma once

#include <chrono>
#include <cstddef>

namespace shaper {

using Clock = std::chrono::steady_clock;

class SerialLink {
 public:
  explicit SerialLink(double bytesPerSecond = 0) : rate_(bytesPerSecond) {}

  bool limited() const { return rate_ > 0; }
  Clock::time_point freeAt() const { return freeAt_; }
  Clock::duration timeFor(std::size_t bytes) const;
  // The link carries `bytes` from `start` on.
  void carry(Clock::time_point start, std::size_t bytes);

 private:
  double rate_;
  Clock::time_point freeAt_{};
};

// When a chunk leaves over `own` and `shared` (either may be unlimited): once both are free
// and not before `notBefore` (when the chunk was read, or the handshake's end). The time may
// lie before now when the loop woke late: the links lose nothing to the loop, and still no
// chunk leaves before it was there or while a link carries another.
Clock::time_point departureTime(const SerialLink& own, const SerialLink& shared, Clock::time_point notBefore);

}  // namespace shaper
