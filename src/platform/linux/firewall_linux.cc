#include "platform/firewall.h"

namespace platform {

// Linux keeps no list of applications allowed to use the network: there is nothing to ask,
// and no component system to ask it through.
std::unique_ptr<FirewallSession> openFirewallSession() { return nullptr; }

}  // namespace platform
