// What the installer says about the machine's operating system in its log and telemetry:
// the product name (the installer's and the web-log component's variants), bitness and
// version test. On a system without Windows version facts the names are the system's
// own (the distribution's name on Linux). Reentrant; every call asks the system again.
#pragma once

#include <string>

namespace FuntionImpl {

// Whether the registry's build number (HKLM "...\Windows NT\CurrentVersion" "CurrentBuild",
// else "CurrentBuildNumber") is 22000 or more.
bool isWindows11ByBuild();

std::string windowsName();
std::string webLogWindowsName();
bool isVersionAtLeast(int major, int minor, int servicePackMajor);

// webLogWindowsName() followed by " x64" or " x32", after the operating system's bitness.
std::string osDescription();

// Whether the 32-bit installer runs on a 64-bit operating system, which decides the
// 64-bit downloads; on Linux: whether the operating system is 64-bit.
bool isWow64();

}  // namespace FuntionImpl
