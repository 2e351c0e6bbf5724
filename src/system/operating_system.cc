/*
 * Names the Windows version and bitness by combining platform version facts with the build number
 * in the registry. Both name functions return the platform's own name when there are no version
 * facts.
 */
#include "system/operating_system.h"

#include "platform/os_version.h"
#include "platform/registry.h"
#include "system/registry_strings.h"
#include "system/windows_names.h"

namespace FuntionImpl {

bool isWindows11ByBuild() {
  using platform::RegistryRoot;
  std::string key;
  // The first key that exists is used for both reads below; the second candidate is not tried when
  // the first merely lacks the values.
  for (const char* candidate : {"SOFTWARE\\WOW6432Node\\Microsoft\\Windows NT\\CurrentVersion",
                                "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion"}) {
    if (platform::registryKeyExists({RegistryRoot::LocalMachine, candidate})) {
      key = candidate;
      break;
    }
  }
  if (key.empty()) return false;
  std::string build = readRegString(RegistryRoot::LocalMachine, key, "CurrentBuild");
  // readRegString gives empty text for an unreadable value, which is what triggers this second
  // name.
  if (build.empty()) build = readRegString(RegistryRoot::LocalMachine, key, "CurrentBuildNumber");
  return !build.empty() && isWindows11Build(build);
}

std::string windowsName() {
  const auto facts = platform::windowsVersionFacts();
  if (!facts) return platform::operatingSystemName();
  return windowsNameFor(isWindows11ByBuild(), facts);
}

std::string webLogWindowsName() {
  const auto facts = platform::windowsVersionFacts();
  if (!facts) return platform::operatingSystemName();
  return webLogWindowsNameFor(facts);
}

bool isVersionAtLeast(int major, int minor, int servicePackMajor) {
  return isVersionAtLeastFor(platform::windowsVersionFacts(), major, minor, servicePackMajor);
}

std::string osDescription() { return osDescriptionFor(webLogWindowsName(), platform::is64BitOperatingSystem()); }

// Answers from the operating system's bitness alone; the process's own is not consulted.
bool isWow64() { return platform::is64BitOperatingSystem(); }

}  // namespace FuntionImpl
