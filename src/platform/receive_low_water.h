// The receive low-water mark of a connected socket: how many bytes it must hold before a
// wait on it reports it readable (its end and its errors are reported at once). A reader
// that wants its bytes in bulk then wakes once per mark instead of once per packet. Any
// thread.
#pragma once

#include <cstdint>

namespace platform {

// False when the system does not let a program set the mark (nothing changed then).
bool setReceiveLowWater(std::intptr_t socket, int bytes);

}  // namespace platform
