// One direction of a proxied connection: bytes read from the source wait for the links,
// cross them (taking the time their rates ask), travel the one-way delay and are then
// written to the destination, in order. Holds at most `window` bytes. Owned by the proxy's
// loop thread; the file descriptors belong to the connection.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "shaper/serial_link.h"

namespace shaper {

struct DirectionShape {
  double rate = 0;                    // this direction of this connection; 0: unlimited
  Clock::duration oneWay{};
  std::size_t window = 0;
  std::size_t chunk = 16384;          // bytes that cross the links as one
  Clock::time_point notBefore{};      // nothing leaves earlier (the handshake)
  std::uint64_t cutAfter = 0;         // bytes delivered before the connection is cut; 0: never
};

enum class IoResult { Ok, WouldBlock, Ended, Failed, Cut };

class RelayDirection {
 public:
  RelayDirection(int from, int to, const DirectionShape& shape);

  int from() const { return from_; }
  int to() const { return to_; }
  bool wantsToRead() const { return !sourceEnded_ && buffered_ < shape_.window; }
  bool blockedOnWrite() const { return blocked_; }
  bool sourceEnded() const { return sourceEnded_; }
  bool finished() const { return shutDown_; }
  std::uint64_t delivered() const { return delivered_; }

  // Reads what the source has, while there is room. Ended at the source's end of data.
  IoResult readSource(Clock::time_point now);
  // Sends the next waiting chunk over the links when they let it leave by `now`.
  bool sendNext(Clock::time_point now, SerialLink& shared);
  // Writes what has arrived by `now`; at the end of data shuts the destination's writing
  // side. Cut when the cut count is reached.
  IoResult deliver(Clock::time_point now);
  // When this direction next has something to do on its own, if ever.
  std::optional<Clock::time_point> nextDeadline(const SerialLink& shared) const;

 private:
  struct Chunk {
    std::vector<char> bytes;
    std::size_t written = 0;
    Clock::time_point readAt{};
    bool sent = false;
    Clock::time_point arrivesAt{};
  };

  int from_;
  int to_;
  DirectionShape shape_;
  SerialLink own_;
  std::deque<Chunk> chunks_;
  std::size_t firstUnsent_ = 0;  // index into chunks_
  std::size_t buffered_ = 0;
  std::uint64_t delivered_ = 0;
  bool sourceEnded_ = false;
  Clock::time_point endArrivesAt_{};
  bool blocked_ = false;
  bool shutDown_ = false;
};

}  // namespace shaper
