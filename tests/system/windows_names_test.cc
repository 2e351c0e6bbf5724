/*
 * Checks the naming of Windows versions from plain version facts, so that the rules can be tested
 * on a machine of whatever kind. Two naming functions read the same facts but differ in places:
 * the installer's name takes its Windows 11 answer from a separate flag, while the web-log name
 * reads the build number in the facts. The same facts feed a minimum-version check, and missing
 * facts have a defined answer in all three. The build text parser and the bitness suffix are
 * tested on their own.
 */
#include "system/windows_names.h"

#include <gtest/gtest.h>

namespace {

using platform::ProcessorArchitecture;
using platform::WindowsVersionFacts;
using namespace FuntionImpl;

constexpr int kNt = platform::kPlatformWin32Nt;
constexpr int k9x = platform::kPlatformWin32Windows;
constexpr int kWorkstation = platform::kProductWorkstation;
constexpr int kServer = platform::kProductServer;
constexpr auto kX86 = ProcessorArchitecture::Intel;
constexpr auto kX64 = ProcessorArchitecture::Amd64;

// Builds facts from the values a row needs; the defaults describe a 32-bit NT workstation. The
// service pack is no parameter and keeps the struct's own default, so a test that needs one sets
// it afterwards.
WindowsVersionFacts facts(int major, int minor, int build = 0, int productType = kWorkstation,
                          ProcessorArchitecture architecture = kX86, bool serverR2 = false, int platformId = kNt) {
  WindowsVersionFacts result;
  result.major = major;
  result.minor = minor;
  result.build = build;
  result.productType = productType;
  result.processorArchitecture = architecture;
  result.serverR2 = serverR2;
  result.platformId = platformId;
  return result;
}

// One set of facts with the name expected from each function, so that rows where the two disagree
// stand out.
struct NameCase {
  WindowsVersionFacts facts;
  const char* installerName;  // windowsNameFor, without the registry's Windows 11 answer
  const char* webLogName;     // webLogWindowsNameFor
};

TEST(WindowsNames, EveryRowOfBothTables) {
  // Version 5.2 shows why several facts are needed: a 64-bit workstation is XP Professional,
  // otherwise the R2 flag separates Server 2003 R2 from Server 2003. Build 22000 is the first that
  // the web-log name calls Windows 11, and 21999 is still Windows 10. Unknown versions differ for
  // the installer: a minor unknown under major 4, 5 or 6 gives an empty name, but 10.1 and
  // unlisted majors give "Error".
  const NameCase cases[] = {
      {facts(4, 0, 1381), "Windows NT 4.0", "Microsoft Windows NT 4.0"},
      {facts(4, 0, 950, kWorkstation, kX86, false, k9x), "Windows 95", "Microsoft Windows 95"},
      {facts(4, 0, 0, kWorkstation, kX86, false, 0), "", "unknown OperatingSystem."},
      {facts(4, 10), "Windows 98", "Microsoft Windows 98"},
      {facts(4, 90), "Microsoft Windows Me", "Microsoft Windows Me"},
      {facts(5, 0), "Windows 2000", "Windows 2000"},
      {facts(5, 1), "Windows XP", "Windows XP"},
      {facts(5, 2, 3790, kWorkstation, kX64), "Windows XP Professional x64 Edition",
       "Windows XP Professional x64 Edition"},
      {facts(5, 2, 3790, kServer, kX64), "Windows Server 2003", "Windows Server 2003"},
      {facts(5, 2, 3790, kServer, kX86, true), "Windows Server 2003 R2", "Windows Server 2003 R2"},
      // A 32-bit process on 64-bit XP sees an Intel processor.
      {facts(5, 2, 3790, kWorkstation, kX86), "Windows Server 2003", "Windows Server 2003"},
      {facts(6, 0), "Windows Vista", "Windows Vista"},
      {facts(6, 0, 6001, kServer), "Windows Server 2008", "Windows Server 2008"},
      {facts(6, 0, 6001, platform::kProductDomainController), "Windows Server 2008", "Windows Server 2008"},
      {facts(6, 1), "Windows 7", "Windows 7"},
      {facts(6, 1, 7601, kServer), "Windows Server 2008 R2", "Windows Server 2008 R2"},
      {facts(6, 2), "Windows 8", "Windows 8"},
      {facts(6, 2, 9200, kServer), "Windows Server 2012", "Windows Server 2012"},
      {facts(6, 3), "Windows 8.1", "Windows 8.1"},
      {facts(6, 3, 9600, kServer), "Windows 8.1", "Windows Server 2012 R2"},
      {facts(10, 0, 19045), "Windows 10", "Windows 10"},
      {facts(10, 0, 22000), "Windows 10", "Windows 11"},
      {facts(10, 0, 21999), "Windows 10", "Windows 10"},
      {facts(10, 0, 20348, kServer), "Windows 10", "Windows Server 2016 Technical Preview"},
      // Minors the tables do not know.
      {facts(4, 1), "", "unknown OperatingSystem."},
      {facts(5, 3), "", "unknown OperatingSystem."},
      {facts(6, 4), "", "unknown OperatingSystem."},
      {facts(10, 1), "Error", "unknown OperatingSystem."},
      {facts(3, 51), "Error", "unknown OperatingSystem."},
      {facts(11, 0), "Error", "unknown OperatingSystem."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.facts.major << "." << c.facts.minor << " build " << c.facts.build
                                    << " product " << c.facts.productType);
    // The flag is false throughout, which is why build 22000 is still expected to be Windows 10 in
    // this column.
    EXPECT_EQ(windowsNameFor(false, c.facts), c.installerName);
    EXPECT_EQ(webLogWindowsNameFor(c.facts), c.webLogName);
  }
}

TEST(WindowsNames, RegistryBuildDecidesWindows11ForTheInstallerName) {
  // The facts say build 19045, yet the flag alone settles the name.
  EXPECT_EQ(windowsNameFor(true, facts(10, 0, 19045)), "Windows 11");
  // Server 2022: the web-log name keeps its server text whatever the build.
  EXPECT_EQ(windowsNameFor(true, facts(10, 0, 20348, kServer)), "Windows 11");
  // The product type is decided before the build, so 22000 does not turn a server into Windows 11.
  EXPECT_EQ(webLogWindowsNameFor(facts(10, 0, 22000, kServer)), "Windows Server 2016 Technical Preview");
  // Even when the version call fails.
  EXPECT_EQ(windowsNameFor(true, std::nullopt), "Windows 11");
}

TEST(WindowsNames, WithoutVersionFacts) {
  // An empty name, not the "Error" given for an unlisted major version.
  EXPECT_EQ(windowsNameFor(false, std::nullopt), "");
  EXPECT_EQ(webLogWindowsNameFor(std::nullopt), kUnknownOperatingSystem);
  // Unknown facts do not satisfy even the lowest requirement, 0.0 without a service pack.
  EXPECT_FALSE(isVersionAtLeastFor(std::nullopt, 0, 0, 0));
}

TEST(WindowsNames, VersionAtLeastComparesMajorMinorThenServicePack) {
  // The version under test is 5.1 with service pack 2.
  auto xpSp2 = facts(5, 1);
  xpSp2.servicePackMajor = 2;
  // A later part counts only when the earlier ones are equal. Asking for 5.0 SP9 succeeds because
  // minor 1 is above 0, although 2 is below 9; asking for 5.2 SP0 fails on the minor alone.
  // Equality is enough, as 5.1 SP2 shows.
  struct Case {
    int major, minor, servicePack;
    bool expected;
  } cases[] = {
      {4, 9, 9, true}, {5, 0, 9, true}, {5, 1, 0, true}, {5, 1, 2, true},
      {5, 1, 3, false}, {5, 2, 0, false}, {6, 0, 0, false}, {10, 0, 0, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isVersionAtLeastFor(xpSp2, c.major, c.minor, c.servicePack), c.expected)
        << c.major << "." << c.minor << " SP" << c.servicePack;
  }
}

TEST(WindowsNames, CurrentBuildTextReadAsANumber) {
  // The text is read as a floating-point number from its start, with leading blanks and a sign
  // accepted and trailing text ignored. So "2.2e4" is 22000 and passes, while "21999.9" is not
  // rounded up. Text without a number, "nan" and the overflowing "1e400" all count as not Windows
  // 11.
  struct Case {
    const char* text;
    bool windows11;
  } cases[] = {
      {"22000", true},   {"21999", false}, {"22621", true},    {"19045", false}, {"", false},
      {"abc", false},    {"22000abc", true}, {" 22000", true}, {"+22000", true}, {"21999.9", false},
      {"22000.1", true}, {"-22000", false}, {"1e400", false},  {"nan", false},   {"2.2e4", true},
  };
  for (const auto& c : cases) EXPECT_EQ(isWindows11Build(c.text), c.windows11) << '"' << c.text << '"';
}

TEST(WindowsNames, OsDescriptionAddsTheBitness) {
  EXPECT_EQ(osDescriptionFor("Windows 10", true), "Windows 10 x64");
  // The suffix for a system that is not 64-bit is x32, not x86.
  EXPECT_EQ(osDescriptionFor("Windows XP", false), "Windows XP x32");
}

}  // namespace
