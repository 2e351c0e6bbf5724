#include "platform/receive_low_water.h"

namespace platform {

// Winsock accepts the option's name but refuses to set it.
bool setReceiveLowWater(std::intptr_t, int) { return false; }

}  // namespace platform
