// What network_state.cc asks of each system: its own network-alive test and whether a host
// names the loopback. Inside the platform layer only.
#pragma once

#include <string>

namespace platform::network_system {

// The system's answer, without the test override.
bool connected();
// A name or address literal of the loopback ("localhost", 127.x.y.z, ::1, [::1]).
bool isLoopbackHost(std::string host);

}  // namespace platform::network_system
