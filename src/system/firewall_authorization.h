// Lets the installer's own executable through the system firewall: once, at start-up, on
// the process's first thread. Prints its progress and failures on the standard output
// (the debug console); nothing it finds stops the installer.
#pragma once

#include <ostream>
#include <string>

#include "platform/firewall.h"

namespace FuntionImpl {

inline constexpr char kFirewallEntryName[] = "Corvane_steup1.0.0.1";

// 0 when the firewall was reached (whether or not the entry was added), -1 when the
// session or the firewall manager could not be had; where the system has no such firewall,
// -1 without a call or a print.
int authorizeInFirewall(const std::string& executablePath);

int authorizeInFirewall(platform::FirewallSession& session, const std::string& executablePath, std::ostream& out);

}  // namespace FuntionImpl
