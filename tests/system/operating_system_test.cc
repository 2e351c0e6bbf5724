#include "system/operating_system.h"

#include <gtest/gtest.h>
#include <sys/utsname.h>

#include "platform/linux/os_release.h"
#include "platform/os_version.h"
#include "platform/registry.h"
#include "support/scoped_environment.h"
#include "support/temp_dir.h"

namespace {

using namespace FuntionImpl;
using platform::RegistryRoot;

constexpr const char* kCurrentVersion = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";

class Windows11ByBuild : public ::testing::Test {
 protected:
  Windows11ByBuild() { env_.set("WAYLOFT_REGISTRY_DIR", (folder_ / "registry").string()); }

  static void write(const char* key, const char* name, const char* text) {
    ASSERT_TRUE(platform::writeRegistryString({RegistryRoot::LocalMachine, key}, name, text));
  }

  testing_support::TempDir folder_;
  testing_support::ScopedEnvironment env_;
};

TEST_F(Windows11ByBuild, FalseWithoutTheKey) { EXPECT_FALSE(isWindows11ByBuild()); }

TEST_F(Windows11ByBuild, CurrentBuildDecides) {
  for (const auto& [text, expected] : {std::pair{"22000", true}, std::pair{"21999", false},
                                       std::pair{"22631", true}, std::pair{"build", false}}) {
    write(kCurrentVersion, "CurrentBuild", text);
    EXPECT_EQ(isWindows11ByBuild(), expected) << text;
  }
}

TEST_F(Windows11ByBuild, CurrentBuildNumberWhenCurrentBuildIsMissing) {
  write(kCurrentVersion, "CurrentBuildNumber", "22621");
  EXPECT_TRUE(isWindows11ByBuild());
  write(kCurrentVersion, "CurrentBuild", "19045");
  EXPECT_FALSE(isWindows11ByBuild());
}

TEST_F(Windows11ByBuild, KeyWithoutEitherValue) {
  write(kCurrentVersion, "ProductName", "Windows 10 Pro");
  EXPECT_FALSE(isWindows11ByBuild());
}

TEST_F(Windows11ByBuild, UnreadableRegistryFolder) {
  env_.set("WAYLOFT_REGISTRY_DIR", (folder_ / "not-a-folder").string());
  testing_support::writeFile(folder_ / "not-a-folder", "a file where the folder should be");
  EXPECT_FALSE(isWindows11ByBuild());
}

TEST(OperatingSystem, LinuxAnswersWithTheDistributionsName) {
  const std::string name = platform::operatingSystemName();
  EXPECT_FALSE(name.empty());
  EXPECT_EQ(windowsName(), name);
  EXPECT_EQ(webLogWindowsName(), name);
  EXPECT_FALSE(isVersionAtLeast(5, 1, 0));
}

TEST(OperatingSystem, BitnessFollowsTheKernel) {
  utsname system{};
  ASSERT_EQ(uname(&system), 0);
  const std::string machine = system.machine;
  const bool sixtyFour = machine.find("64") != std::string::npos || machine == "s390x";
  EXPECT_EQ(isWow64(), sixtyFour);
  EXPECT_EQ(osDescription(), webLogWindowsName() + (sixtyFour ? " x64" : " x32"));
}

TEST(OsRelease, NameFromItsFields) {
  struct Case {
    const char* content;
    const char* name;
  } cases[] = {
      {"NAME=\"Debian GNU/Linux\"\nVERSION=\"12 (bookworm)\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n",
       "Debian GNU/Linux 12 (bookworm)"},
      {"# comment\nNAME=Fedora\nVERSION='39 (Workstation Edition)'\n", "Fedora 39 (Workstation Edition)"},
      {"NAME=Alpine\n", "Alpine"},
      {"PRETTY_NAME=\"Say \\\"hi\\\" \\\\ \\$HOME\"\n", "Say \"hi\" \\ $HOME"},
      {"PRETTY_NAME=\"\"\nNAME=Arch\r\n", "Arch"},
      {"  PRETTY_NAME = \"Spaced\"  \n", "Spaced"},
      {"garbage without equals\n=\n\x01\x02=\x03\n", ""},
      {"PRETTY_NAME=\"unterminated", "unterminated"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::linux_os::osReleaseName(c.content), c.name) << c.content;
}

}  // namespace
