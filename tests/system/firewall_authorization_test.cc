#include "system/firewall_authorization.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using FuntionImpl::authorizeInFirewall;
using platform::FirewallApplicationState;
using platform::FirewallCall;
using platform::FirewallStatus;

constexpr const char* kPath = "/opt/corvane/wayloft_setup";

// A firewall whose answers the test chooses; it records what was added.
struct FakeFirewall {
  FirewallStatus begin;
  FirewallStatus profile;
  FirewallStatus lookup;
  FirewallApplicationState state;
  FirewallStatus add;
  std::vector<std::pair<std::string, std::string>> added;
};

class FakeProfile final : public platform::FirewallProfile {
 public:
  explicit FakeProfile(FakeFirewall& firewall) : firewall_(firewall) {}
  FirewallStatus applicationState(const std::string&, FirewallApplicationState& state) override {
    state = firewall_.state;
    return firewall_.lookup;
  }
  FirewallStatus authorizeApplication(const std::string& path, const std::string& name) override {
    if (firewall_.add.ok()) firewall_.added.emplace_back(path, name);
    return firewall_.add;
  }

 private:
  FakeFirewall& firewall_;
};

class FakeSession final : public platform::FirewallSession {
 public:
  explicit FakeSession(FakeFirewall& firewall) : firewall_(firewall) {}
  FirewallStatus began() const override { return firewall_.begin; }
  FirewallStatus currentProfile(std::unique_ptr<platform::FirewallProfile>& profile) override {
    if (firewall_.profile.ok()) profile = std::make_unique<FakeProfile>(firewall_);
    return firewall_.profile;
  }

 private:
  FakeFirewall& firewall_;
};

struct Case {
  const char* name;
  FakeFirewall firewall;
  int result;
  const char* printed;
  bool adds;
};

TEST(AuthorizeInFirewall, EveryPathOfTheAlgorithm) {
  constexpr std::uint32_t kDenied = platform::kFirewallAccessDenied;
  const Case cases[] = {
      {"new entry", {}, 0,
       "Authorized application /opt/corvane/wayloft_setup is disabled in the firewall.\n"
       "Authorized application /opt/corvane/wayloft_setup is now enabled in the firewall.\n",
       true},
      {"already enabled", {.state = {true, true}}, 0,
       "Authorized application /opt/corvane/wayloft_setup is enabled in the firewall.\n", false},
      {"present but disabled", {.state = {true, false}}, 0,
       "Authorized application /opt/corvane/wayloft_setup is disabled in the firewall.\n"
       "Authorized application /opt/corvane/wayloft_setup is now enabled in the firewall.\n",
       true},
      {"session refused", {.begin = {0x8001010E, FirewallCall::BeginSession}}, -1,
       "CoInitializeEx failed: 0x8001010e\n", false},
      {"no manager", {.profile = {0x80040154, FirewallCall::CreateManager}}, -1,
       "CoCreateInstance failed: 0x80040154\nWindowsFirewallInitialize failed: 0x80040154\n", false},
      {"no policy", {.profile = {0x80004005, FirewallCall::GetLocalPolicy}}, -1,
       "get_LocalPolicy failed: 0x80004005\nWindowsFirewallInitialize failed: 0x80004005\n", false},
      {"no profile", {.profile = {0x80004005, FirewallCall::GetCurrentProfile}}, -1,
       "get_CurrentProfile failed: 0x80004005\nWindowsFirewallInitialize failed: 0x80004005\n", false},
      {"list unreadable", {.lookup = {kDenied, FirewallCall::GetAuthorizedApplications}}, 0,
       "get_AuthorizedApplications failed: 0x80070005\nWindowsFirewallAppIsEnabled failed: 0x80070005\n", false},
      {"flag unreadable", {.lookup = {kDenied, FirewallCall::GetEnabled}}, 0,
       "get_Enabled failed: 0x80070005\nWindowsFirewallAppIsEnabled failed: 0x80070005\n", false},
      {"no memory", {.lookup = {0x8007000E, FirewallCall::AllocateString}}, 0,
       "SysAllocString failed: 0x8007000e\nWindowsFirewallAppIsEnabled failed: 0x8007000e\n", false},
      // Without administrator rights the add is refused; start-up goes on.
      {"add refused", {.add = {kDenied, FirewallCall::Add}}, 0,
       "Authorized application /opt/corvane/wayloft_setup is disabled in the firewall.\nAdd failed: 0x80070005\n",
       false},
      {"entry not created", {.add = {0x80040154, FirewallCall::CreateApplication}}, 0,
       "Authorized application /opt/corvane/wayloft_setup is disabled in the firewall.\n"
       "CoCreateInstance failed: 0x80040154\n",
       false},
      {"path refused", {.add = {0x80070057, FirewallCall::PutProcessImageFileName}}, 0,
       "Authorized application /opt/corvane/wayloft_setup is disabled in the firewall.\n"
       "put_ProcessImageFileName failed: 0x80070057\n",
       false},
      {"name refused", {.add = {0x80070057, FirewallCall::PutName}}, 0,
       "Authorized application /opt/corvane/wayloft_setup is disabled in the firewall.\nput_Name failed: 0x80070057\n",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeFirewall firewall = c.firewall;
    FakeSession session(firewall);
    std::ostringstream out;
    EXPECT_EQ(authorizeInFirewall(session, kPath, out), c.result);
    EXPECT_EQ(out.str(), c.printed);
    if (c.adds) {
      ASSERT_EQ(firewall.added.size(), 1u);
      EXPECT_EQ(firewall.added[0].first, kPath);
      EXPECT_EQ(firewall.added[0].second, "Corvane_steup1.0.0.1");
    } else {
      EXPECT_TRUE(firewall.added.empty());
    }
  }
}

// Linux has no per-program firewall: nothing is called, so no failure is printed.
TEST(AuthorizeInFirewall, LinuxHasNoFirewallToAsk) {
  EXPECT_EQ(platform::openFirewallSession(), nullptr);
  testing::internal::CaptureStdout();
  const int result = authorizeInFirewall("/usr/bin/wayloft");
  EXPECT_EQ(result, -1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace
