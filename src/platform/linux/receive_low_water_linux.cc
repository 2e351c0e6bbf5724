/*
 * Sets SO_RCVLOWAT, the number of bytes a receive normally waits for.
 */
#include <sys/socket.h>

#include "platform/receive_low_water.h"

namespace platform {

bool setReceiveLowWater(std::intptr_t socket, int bytes) {
  return setsockopt(static_cast<int>(socket), SOL_SOCKET, SO_RCVLOWAT, &bytes, sizeof bytes) == 0;
}

}  // namespace platform
