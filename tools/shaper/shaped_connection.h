// One client connection through the proxy: the client's socket, the socket to the target,
// and the two directions between them. Owned by the proxy's loop thread.
#pragma once

#include <cstdint>

#include "shaper/relay_direction.h"
#include "shaper/unique_fd.h"

namespace shaper {

struct ShapedConnection {
  ShapedConnection(UniqueFd clientSocket, UniqueFd targetSocket, const DirectionShape& upShape,
                   const DirectionShape& downShape)
      : client(std::move(clientSocket)),
        target(std::move(targetSocket)),
        up(client.get(), target.get(), upShape),
        down(target.get(), client.get(), downShape) {}

  // Resets both sockets instead of closing them in order, as a broken link would.
  void abortive();

  UniqueFd client;
  UniqueFd target;
  RelayDirection up;    // client to target
  RelayDirection down;  // target to client
  std::uint32_t clientEvents = 0;
  std::uint32_t targetEvents = 0;
  bool clientWatched = false;
  bool targetWatched = false;
  // Cut: the bytes before the cut still reach the client, then both sockets are reset.
  bool cutting = false;
  Clock::time_point cutGiveUpAt{};
  bool closing = false;
};

}  // namespace shaper
