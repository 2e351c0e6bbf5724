/*
 * Answers questions about the operating system from os-release and uname. The name comes from the
 * first os-release file that yields one, then from the kernel's name and release, and last from a
 * fixed word. The Windows facts are absent here.
 */
#include <sys/utsname.h>

#include <array>
#include <fstream>
#include <sstream>
#include <string_view>

#include "platform/linux/os_release.h"
#include "platform/os_version.h"

namespace platform {
namespace {

// A file that cannot be opened gives an empty string, so the caller simply goes on to the next
// location.
std::string readWholeFile(const char* path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}

}  // namespace

std::optional<WindowsVersionFacts> windowsVersionFacts() { return std::nullopt; }

std::string operatingSystemName() {
  // The standard locations of os-release, the administrator's first.
  for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
    std::string name = linux_os::osReleaseName(readWholeFile(path));
    if (!name.empty()) return name;
  }
  utsname system{};
  if (uname(&system) != 0) return "Linux";
  return std::string(system.sysname) + " " + system.release;
}

// The kernel is asked first, so a 32-bit program on a 64-bit kernel can still get true. Only if
// uname fails does the program's own pointer size decide.
bool is64BitOperatingSystem() {
  utsname system{};
  if (uname(&system) != 0) return sizeof(void*) == 8;
  // The kernel's machine names of 64-bit architectures.
  constexpr std::array<std::string_view, 11> k64Bit{"x86_64", "aarch64", "arm64", "ia64", "ppc64", "ppc64le",
                                                   "s390x", "riscv64", "mips64", "loongarch64", "sparc64"};
  const std::string_view machine = system.machine;
  for (const auto name : k64Bit) {
    if (machine == name) return true;
  }
  return false;
}

}  // namespace platform
