// What the operating system says about itself: the Windows version numbers the naming
// tables of src/system take (absent on other systems), the system's name for people, and
// whether the operating system is 64-bit. Reentrant: every call asks the system again.
#pragma once

#include <optional>
#include <string>

namespace platform {

// Windows processor-architecture codes.
enum class ProcessorArchitecture : int {
  Intel = 0,
  Arm = 5,
  Ia64 = 6,
  Amd64 = 9,
  Arm64 = 12,
  Unknown = 0xFFFF,
};

inline constexpr int kPlatformWin32Windows = 1;  // Windows 95, 98, Me
inline constexpr int kPlatformWin32Nt = 2;
inline constexpr int kProductWorkstation = 1;
inline constexpr int kProductDomainController = 2;
inline constexpr int kProductServer = 3;

// The version of a Windows system as its version calls report it.
struct WindowsVersionFacts {
  int major = 0;
  int minor = 0;
  int build = 0;
  int platformId = kPlatformWin32Nt;
  int productType = kProductWorkstation;
  // As the process sees it (a 32-bit process on 64-bit Windows sees Intel).
  ProcessorArchitecture processorArchitecture = ProcessorArchitecture::Intel;
  int servicePackMajor = 0;
  bool serverR2 = false;  // the Server 2003 R2 system metric
};

// Absent where the system is not Windows.
std::optional<WindowsVersionFacts> windowsVersionFacts();

// The name of the installed system for people ("Debian GNU/Linux 12 (bookworm)"); never empty.
std::string operatingSystemName();

bool is64BitOperatingSystem();

}  // namespace platform
