// The system firewall's list of applications allowed to use the network, as the installer
// sees it: one session per thread, the current profile of the local policy, an entry per
// executable. A session and its profile belong to the thread that opened them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

// The call of the firewall's interface that failed; the caller words its own texts.
enum class FirewallCall {
  BeginSession,
  CreateManager,
  GetLocalPolicy,
  GetCurrentProfile,
  GetAuthorizedApplications,
  GetEnabled,
  AllocateString,
  CreateApplication,
  PutProcessImageFileName,
  PutName,
  Add,
};

// The system's result code of a failed call (an HRESULT where the firewall is COM).
inline constexpr std::uint32_t kFirewallClassNotRegistered = 0x80040154;
inline constexpr std::uint32_t kFirewallAccessDenied = 0x80070005;

struct FirewallStatus {
  std::uint32_t code = 0;  // 0: the call succeeded
  FirewallCall call = FirewallCall::BeginSession;

  bool ok() const { return code == 0; }
};

struct FirewallApplicationState {
  bool found = false;
  bool enabled = false;
};

class FirewallProfile {
 public:
  virtual ~FirewallProfile() = default;

  virtual FirewallStatus applicationState(const std::string& imagePath, FirewallApplicationState& state) = 0;
  // Adds an enabled entry named `name` for every network and both IP versions.
  virtual FirewallStatus authorizeApplication(const std::string& imagePath, const std::string& name) = 0;
};

class FirewallSession {
 public:
  virtual ~FirewallSession() = default;  // ends what began() started on this thread

  // Whether the thread could join the firewall's component system.
  virtual FirewallStatus began() const = 0;
  // The current profile of the local policy; `profile` is set when the result is ok.
  virtual FirewallStatus currentProfile(std::unique_ptr<FirewallProfile>& profile) = 0;
};

// Null where the system keeps no such list (Linux): then nothing is to be asked.
std::unique_ptr<FirewallSession> openFirewallSession();

}  // namespace platform
