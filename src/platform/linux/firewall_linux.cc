#include "platform/firewall.h"

namespace platform {
namespace {

// Linux keeps no list of applications allowed to use the network: there is no manager to
// create, exactly as on a Windows whose firewall component is not registered.
class LinuxFirewallSession final : public FirewallSession {
 public:
  FirewallStatus began() const override { return {}; }

  FirewallStatus currentProfile(std::unique_ptr<FirewallProfile>& profile) override {
    profile.reset();
    return {kFirewallClassNotRegistered, FirewallCall::CreateManager};
  }
};

}  // namespace

std::unique_ptr<FirewallSession> openFirewallSession() { return std::make_unique<LinuxFirewallSession>(); }

}  // namespace platform
