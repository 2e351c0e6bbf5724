/*
 * Maps version facts to Windows product names through two separate chains of comparisons, one
 * behind windowsNameFor and one in webLogWindowsNameFor. The chains agree on many rows but word NT
 * 4.0 and 95 differently, and they answer unrecognized versions in their own ways, so a change to
 * one does not carry over to the other. Windows 11 is told apart by build number, either from the
 * facts or from registry text that isWindows11Build reads. Nothing is stored: each answer depends
 * on the arguments alone.
 */
#include "system/windows_names.h"

#include <charconv>
#include <cmath>

namespace FuntionImpl {
namespace {

using platform::ProcessorArchitecture;
using platform::WindowsVersionFacts;

// Windows 11 still reports version 10.0, so the build has to decide: 19045 gives Windows 10, 22000
// gives Windows 11.
constexpr int kFirstWindows11Build = 22000;

bool isWorkstation(const WindowsVersionFacts& facts) { return facts.productType == platform::kProductWorkstation; }

// Version 5.2 is shared by Server 2003 and the x64 edition of XP. The version itself is not tested
// here, so callers must have matched 5.2 first.
bool isXp64(const WindowsVersionFacts& facts) {
  return isWorkstation(facts) && facts.processorArchitecture == ProcessorArchitecture::Amd64;
}

std::string windows10Or11(const WindowsVersionFacts& facts) {
  return facts.build >= kFirstWindows11Build ? "Windows 11" : "Windows 10";
}

// The name from the version the system reports to the program.
std::string reportedVersionName(const WindowsVersionFacts& facts) {
  const bool workstation = isWorkstation(facts);
  switch (facts.major) {
    case 4:
      // NT 4.0 and Windows 95 both report 4.0, and the platform id separates them. A 4.0 with
      // neither id falls past the tests below to the empty name.
      if (facts.minor == 0 && facts.platformId == platform::kPlatformWin32Nt) return "Windows NT 4.0";
      if (facts.minor == 0 && facts.platformId == platform::kPlatformWin32Windows) return "Windows 95";
      if (facts.minor == 10) return "Windows 98";
      if (facts.minor == 90) return "Microsoft Windows Me";
      return "";
    case 5:
      if (facts.minor == 0) return "Windows 2000";
      if (facts.minor == 1) return "Windows XP";
      if (facts.minor == 2) {
        if (isXp64(facts)) return "Windows XP Professional x64 Edition";
        return facts.serverR2 ? "Windows Server 2003 R2" : "Windows Server 2003";
      }
      return "";
    case 6:
      if (facts.minor == 0) return workstation ? "Windows Vista" : "Windows Server 2008";
      if (facts.minor == 1) return workstation ? "Windows 7" : "Windows Server 2008 R2";
      if (facts.minor == 2) return workstation ? "Windows 8" : "Windows Server 2012";
      return "";
    // Majors other than 4, 5 and 6 end here, whereas an unlisted minor of those three gives an
    // empty name. Version 10.0 does not arrive, because windowsNameFor answers it first.
    default:
      return "Error";
  }
}

}  // namespace

std::string windowsNameFor(bool windows11ByBuild, const std::optional<WindowsVersionFacts>& facts) {
  // Tested before the facts, so the registry's answer holds even when the version call failed.
  if (windows11ByBuild) return "Windows 11";
  if (!facts) return "";
  // This and 10.0 must be caught before the call below, which would give "" for 6.3 and "Error"
  // for 10.0.
  if (facts->major == 6 && facts->minor == 3) return "Windows 8.1";
  if (facts->major == 10 && facts->minor == 0) return "Windows 10";
  return reportedVersionName(*facts);
}

std::string webLogWindowsNameFor(const std::optional<WindowsVersionFacts>& facts) {
  const std::string unknown(kUnknownOperatingSystem);
  if (!facts) return unknown;
  const bool workstation = isWorkstation(*facts);
  const int major = facts->major;
  const int minor = facts->minor;
  if (major == 4 && minor == 0) {
    if (facts->platformId == platform::kPlatformWin32Nt) return "Microsoft Windows NT 4.0";
    if (facts->platformId == platform::kPlatformWin32Windows) return "Microsoft Windows 95";
    return unknown;
  }
  if (major == 4 && minor == 10) return "Microsoft Windows 98";
  if (major == 4 && minor == 90) return "Microsoft Windows Me";
  if (major == 5 && minor == 0) return "Windows 2000";
  if (major == 5 && minor == 1) return "Windows XP";
  if (major == 5 && minor == 2) {
    if (isXp64(*facts)) return "Windows XP Professional x64 Edition";
    return facts->serverR2 ? "Windows Server 2003 R2" : "Windows Server 2003";
  }
  if (major == 6 && minor == 0) return workstation ? "Windows Vista" : "Windows Server 2008";
  if (major == 6 && minor == 1) return workstation ? "Windows 7" : "Windows Server 2008 R2";
  if (major == 6 && minor == 2) {
    if (!workstation) return "Windows Server 2012";
    return isVersionAtLeastFor(facts, 10, 0, 0) ? windows10Or11(*facts) : "Windows 8";
  }
  if (major == 6 && minor == 3) return workstation ? "Windows 8.1" : "Windows Server 2012 R2";
  if (major == 10 && minor == 0) {
    return workstation ? windows10Or11(*facts) : "Windows Server 2016 Technical Preview";
  }
  return unknown;
}

bool isVersionAtLeastFor(const std::optional<WindowsVersionFacts>& facts, int major, int minor,
                         int servicePackMajor) {
  if (!facts) return false;
  // The first part that differs decides: 10.0 passes against 6.1 with service pack 1 on the major
  // alone, while 6.1 with service pack 0 fails, as both earlier parts are equal.
  if (facts->major != major) return facts->major > major;
  if (facts->minor != minor) return facts->minor > minor;
  return facts->servicePackMajor >= servicePackMajor;
}

bool isWindows11Build(std::string_view currentBuild) {
  // Read as the C library reads a floating-point number: leading blanks, an optional
  // sign, as much of a number as there is.
  while (!currentBuild.empty() && (currentBuild.front() == ' ' || currentBuild.front() == '\t' ||
                                   currentBuild.front() == '\n' || currentBuild.front() == '\r')) {
    currentBuild.remove_prefix(1);
  }
  // std::from_chars accepts a minus sign but no leading plus, so the plus is removed by hand.
  if (!currentBuild.empty() && currentBuild.front() == '+') currentBuild.remove_prefix(1);
  double build = 0;
  const auto [end, error] = std::from_chars(currentBuild.data(), currentBuild.data() + currentBuild.size(), build);
  // "inf" and "nan" parse without an error, hence the separate test for a finite value.
  if (error != std::errc() || !std::isfinite(build)) return false;
  // The fraction is cut before comparing: "21999.9" becomes 21999 and fails, "22000" passes. Text
  // after the number is ignored, so "22631abc" passes as 22631.
  return std::trunc(build) > kFirstWindows11Build - 1;
}

std::string osDescriptionFor(std::string_view name, bool native64Bit) {
  return std::string(name) + (native64Bit ? " x64" : " x32");
}

}  // namespace FuntionImpl
