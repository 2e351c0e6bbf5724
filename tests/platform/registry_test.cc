#include "platform/registry.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/scoped_environment.h"
#include "support/temp_dir.h"

namespace {

using platform::RegistryKeyPath;
using platform::RegistryRoot;
using platform::RegistryView;

class Registry : public ::testing::Test {
 protected:
  Registry() { env_.set("WAYLOFT_REGISTRY_DIR", (folder_ / "registry").string()); }

  testing_support::TempDir folder_;
  testing_support::ScopedEnvironment env_;
};

const RegistryKeyPath kProductKey{RegistryRoot::LocalMachine, "SOFTWARE\\Corvane\\Downloader2.5.0"};

TEST(RegistryPath, ThirtyTwoBitViewMapsMachineSoftwareKeys) {
  struct Case {
    RegistryKeyPath key;
    const char* stored;
  } cases[] = {
      {{RegistryRoot::LocalMachine, "SOFTWARE\\Corvane"}, "SOFTWARE\\WOW6432Node\\Corvane"},
      {{RegistryRoot::LocalMachine, "SoftWare/Microsoft\\\\Windows\\"}, "SoftWare\\WOW6432Node\\Microsoft\\Windows"},
      {{RegistryRoot::LocalMachine, "SOFTWARE\\wow6432node\\X"}, "SOFTWARE\\wow6432node\\X"},
      {{RegistryRoot::LocalMachine, "SOFTWARE"}, "SOFTWARE\\WOW6432Node"},
      {{RegistryRoot::LocalMachine, "SOFTWARE\\Corvane", RegistryView::Registry64}, "SOFTWARE\\Corvane"},
      {{RegistryRoot::LocalMachine, "SYSTEM\\CurrentControlSet"}, "SYSTEM\\CurrentControlSet"},
      {{RegistryRoot::LocalMachine, "SOFTWAREX\\A"}, "SOFTWAREX\\A"},
      {{RegistryRoot::CurrentUser, "Software\\Corvane"}, "Software\\Corvane"},
      {{RegistryRoot::LocalMachine, ""}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::storedKeyPath(c.key), c.stored) << c.key.path;
}

TEST_F(Registry, StringsRoundTripWithPathsAndNamesInAnyCase) {
  EXPECT_FALSE(platform::readRegistryString(kProductKey, "GA_PC"));
  ASSERT_TRUE(platform::writeRegistryString(kProductKey, "GA_PC", "1"));
  EXPECT_EQ(platform::readRegistryString(kProductKey, "GA_PC"), "1");
  EXPECT_EQ(platform::readRegistryString({RegistryRoot::LocalMachine, "software/corvane/DOWNLOADER2.5.0"}, "ga_pc"),
            "1");
  // The 64-bit view sees the value where the 32-bit view put it.
  EXPECT_EQ(platform::readRegistryString(
                {RegistryRoot::LocalMachine, "SOFTWARE\\WOW6432Node\\Corvane\\Downloader2.5.0", RegistryView::Registry64},
                "GA_PC"),
            "1");
  EXPECT_FALSE(platform::readRegistryString({RegistryRoot::LocalMachine, "SOFTWARE\\Corvane\\Downloader2.5.0",
                                             RegistryView::Registry64},
                                            "GA_PC"));
  // The user's hive is another hive.
  EXPECT_FALSE(platform::readRegistryString({RegistryRoot::CurrentUser, kProductKey.path}, "GA_PC"));

  ASSERT_TRUE(platform::writeRegistryString(kProductKey, "GA_PC", "Ünïcode ✓"));
  EXPECT_EQ(platform::readRegistryString(kProductKey, "GA_PC"), "Ünïcode ✓");
}

TEST_F(Registry, WritingCreatesTheKeyAndItsParents) {
  ASSERT_TRUE(platform::writeRegistryString(kProductKey, "v", ""));
  EXPECT_TRUE(platform::registryKeyExists(kProductKey));
  EXPECT_TRUE(platform::registryKeyExists({RegistryRoot::LocalMachine, "SOFTWARE\\Corvane"}));
  EXPECT_FALSE(platform::registryKeyExists({RegistryRoot::LocalMachine, "SOFTWARE\\Corvane\\Other"}));
  EXPECT_EQ(platform::readRegistryString(kProductKey, "v"), "");
}

TEST_F(Registry, MultiStringsKeepTheirOrderAndAreNotStrings) {
  const RegistryKeyPath sessionManager{RegistryRoot::LocalMachine, "SYSTEM\\CurrentControlSet\\Control\\Session Manager"};
  const std::vector<std::string> renames{"\\??\\C:\\a.tmp", "", "\\??\\C:\\Program Files\\Corvane\\b.dll"};
  ASSERT_TRUE(platform::writeRegistryMultiString(sessionManager, "PendingFileRenameOperations", renames));
  EXPECT_EQ(platform::readRegistryMultiString(sessionManager, "PendingFileRenameOperations"), renames);
  EXPECT_FALSE(platform::readRegistryString(sessionManager, "PendingFileRenameOperations"));

  ASSERT_TRUE(platform::writeRegistryMultiString(sessionManager, "Empty", {}));
  EXPECT_EQ(platform::readRegistryMultiString(sessionManager, "Empty"), std::vector<std::string>{});
  ASSERT_TRUE(platform::writeRegistryString(sessionManager, "Plain", "x"));
  EXPECT_FALSE(platform::readRegistryMultiString(sessionManager, "Plain"));
}

TEST_F(Registry, DeletingAKeyTakesItsSubkeysButNotItsNamesakes) {
  const RegistryKeyPath parent{RegistryRoot::CurrentUser, "Software\\Corvane"};
  const RegistryKeyPath child{RegistryRoot::CurrentUser, "Software\\Corvane\\Child"};
  const RegistryKeyPath namesake{RegistryRoot::CurrentUser, "Software\\CorvaneTools"};
  ASSERT_TRUE(platform::writeRegistryString(parent, "a", "1"));
  ASSERT_TRUE(platform::writeRegistryString(child, "b", "2"));
  ASSERT_TRUE(platform::writeRegistryString(namesake, "c", "3"));

  EXPECT_TRUE(platform::deleteRegistryValue(parent, "A"));
  EXPECT_FALSE(platform::deleteRegistryValue(parent, "A"));
  EXPECT_TRUE(platform::deleteRegistryKey({RegistryRoot::CurrentUser, "software\\corvane"}));
  EXPECT_FALSE(platform::registryKeyExists(parent));
  EXPECT_FALSE(platform::readRegistryString(child, "b"));
  EXPECT_EQ(platform::readRegistryString(namesake, "c"), "3");
  EXPECT_FALSE(platform::deleteRegistryKey(parent));
}

TEST_F(Registry, UpdateLeavesTheValueWhenAskedTo) {
  ASSERT_TRUE(platform::writeRegistryString(kProductKey, "RequestTooMuchTimes", "7"));
  EXPECT_TRUE(platform::updateRegistryString(kProductKey, "RequestTooMuchTimes", [](std::optional<std::string> current) {
    EXPECT_EQ(current, "7");
    return std::optional<std::string>();
  }));
  EXPECT_EQ(platform::readRegistryString(kProductKey, "RequestTooMuchTimes"), "7");
}

TEST_F(Registry, TwoProcessesRaisingOneCounterLoseNoUpdate) {
  constexpr int kRaisesEach = 150;
  auto raise = [] {
    for (int i = 0; i < kRaisesEach; ++i) {
      const bool written = platform::updateRegistryString(kProductKey, "RequestTooMuchTimes", [](std::optional<std::string> current) {
        return std::optional<std::string>(std::to_string((current ? std::stoi(*current) : 0) + 1));
      });
      if (!written) return false;
    }
    return true;
  };
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(raise() ? 0 : 1);
  const bool parentRaised = raise();
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(parentRaised);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(platform::readRegistryString(kProductKey, "RequestTooMuchTimes"), std::to_string(2 * kRaisesEach));
}

TEST_F(Registry, AnUnusableFolderReadsNothingAndWritesNothing) {
  // The registry folder's place is taken by a plain file.
  testing_support::writeFile(folder_ / "blocked", "not a folder");
  env_.set("WAYLOFT_REGISTRY_DIR", (folder_ / "blocked").string());
  EXPECT_FALSE(platform::writeRegistryString(kProductKey, "GA_PC", "1"));
  EXPECT_FALSE(platform::readRegistryString(kProductKey, "GA_PC"));
  EXPECT_FALSE(platform::registryKeyExists(kProductKey));
  EXPECT_FALSE(platform::updateRegistryString(kProductKey, "x", [](auto) { return std::optional<std::string>("1"); }));

  // A hive file that is not a database.
  std::filesystem::create_directories(folder_ / "garbage");
  testing_support::writeFile(folder_ / "garbage" / "machine.db", std::string(4096, 'x'));
  env_.set("WAYLOFT_REGISTRY_DIR", (folder_ / "garbage").string());
  EXPECT_FALSE(platform::writeRegistryString(kProductKey, "GA_PC", "1"));
  EXPECT_FALSE(platform::readRegistryString(kProductKey, "GA_PC"));
}

}  // namespace
