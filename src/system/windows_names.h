// The Windows product names of the installer and of its web-log component, as pure
// functions of the version facts a Windows system reports, so that every row can be
// checked without that system. Reentrant.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/os_version.h"

namespace FuntionImpl {

inline constexpr std::string_view kUnknownOperatingSystem = "unknown OperatingSystem.";

// The installer's name; `windows11ByBuild` is what the registry's build number says.
// Absent facts (the version call failed) give an empty name.
std::string windowsNameFor(bool windows11ByBuild, const std::optional<platform::WindowsVersionFacts>& facts);

// The web-log component's name; kUnknownOperatingSystem when the facts are absent or
// name nothing it knows.
std::string webLogWindowsNameFor(const std::optional<platform::WindowsVersionFacts>& facts);

bool isVersionAtLeastFor(const std::optional<platform::WindowsVersionFacts>& facts, int major, int minor,
                         int servicePackMajor);

// The registry's CurrentBuild text read as a number ("22000" and later is Windows 11);
// text that is not a number counts as 0.
bool isWindows11Build(std::string_view currentBuild);

// `name` followed by " x64" or " x32".
std::string osDescriptionFor(std::string_view name, bool native64Bit);

}  // namespace FuntionImpl
