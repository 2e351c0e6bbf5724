/*
 * Asks the system firewall whether an executable is authorized and adds an entry when it is not,
 * reporting each outcome on a stream. The path overload opens the session and passes it to the
 * session overload, which needs the steps in order: session, current profile, application state,
 * then the new entry. A failure before the profile is in hand gives -1; from there on the result
 * is 0, even when a call fails.
 */
#include "system/firewall_authorization.h"

#include <cstdio>
#include <iostream>

namespace FuntionImpl {
namespace {

using platform::FirewallCall;
using platform::FirewallStatus;

// CreateManager and CreateApplication share the text "CoCreateInstance", so that word alone does
// not tell which of the two calls failed.
const char* callText(FirewallCall call) {
  switch (call) {
    case FirewallCall::BeginSession: return "CoInitializeEx";
    case FirewallCall::CreateManager: return "CoCreateInstance";
    case FirewallCall::GetLocalPolicy: return "get_LocalPolicy";
    case FirewallCall::GetCurrentProfile: return "get_CurrentProfile";
    case FirewallCall::GetAuthorizedApplications: return "get_AuthorizedApplications";
    case FirewallCall::GetEnabled: return "get_Enabled";
    case FirewallCall::AllocateString: return "SysAllocString";
    case FirewallCall::CreateApplication: return "CoCreateInstance";
    case FirewallCall::PutProcessImageFileName: return "put_ProcessImageFileName";
    case FirewallCall::PutName: return "put_Name";
    case FirewallCall::Add: return "Add";
  }
  return "?";
}

// "<what> failed: 0x%08lx\n"
void printFailure(std::ostream& out, const char* what, std::uint32_t code) {
  // "0x", eight digits and the terminating zero take 11 bytes. The code starts as 32 bits, so a
  // wider unsigned long adds no digits.
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08lx", static_cast<unsigned long>(code));
  out << what << " failed: " << hex << "\n";
}

void printFailure(std::ostream& out, const FirewallStatus& status) { printFailure(out, callText(status.call), status.code); }

void printApplication(std::ostream& out, const std::string& path, const char* state) {
  out << "Authorized application " << path << " is " << state << " in the firewall.\n";
}

}  // namespace

int authorizeInFirewall(platform::FirewallSession& session, const std::string& executablePath, std::ostream& out) {
  if (const FirewallStatus began = session.began(); !began.ok()) {
    printFailure(out, began);
    return -1;
  }
  std::unique_ptr<platform::FirewallProfile> profile;
  if (const FirewallStatus opened = session.currentProfile(profile); !opened.ok()) {
    printFailure(out, opened);
    // The same code is printed a second time under the name of the whole step, after the line that
    // names the single call.
    printFailure(out, "WindowsFirewallInitialize", opened.code);
    return -1;
  }
  // An ok status without a profile also ends in -1, and nothing is printed here for it.
  if (!profile) return -1;

  platform::FirewallApplicationState state;
  if (const FirewallStatus looked = profile->applicationState(executablePath, state); !looked.ok()) {
    printFailure(out, looked);
    printFailure(out, "WindowsFirewallAppIsEnabled", looked.code);
    return 0;
  }
  // An entry that is missing and one that is present but switched off both count as disabled, and
  // both lead to authorizeApplication.
  const bool enabled = state.found && state.enabled;
  printApplication(out, executablePath, enabled ? "enabled" : "disabled");
  if (enabled) return 0;

  if (const FirewallStatus added = profile->authorizeApplication(executablePath, kFirewallEntryName); !added.ok()) {
    printFailure(out, added);
    return 0;
  }
  printApplication(out, executablePath, "now enabled");
  return 0;
}

int authorizeInFirewall(const std::string& executablePath) {
  const auto session = platform::openFirewallSession();
  // No session object means there is nothing to ask, so this returns before any output.
  if (!session) return -1;
  const int result = authorizeInFirewall(*session, executablePath, std::cout);
  std::cout.flush();
  return result;
}

}  // namespace FuntionImpl
