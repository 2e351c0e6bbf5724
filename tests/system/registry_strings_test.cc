#include "system/registry_strings.h"

#include <gtest/gtest.h>

#include "support/scoped_environment.h"
#include "support/temp_dir.h"

namespace {

using namespace FuntionImpl;
using platform::RegistryRoot;

constexpr const char* kDownloaderKey = "SOFTWARE\\Corvane\\Downloader2.5.0";

class RegistryStrings : public ::testing::Test {
 protected:
  RegistryStrings() { env_.set("WAYLOFT_REGISTRY_DIR", (folder_ / "registry").string()); }

  testing_support::TempDir folder_;
  testing_support::ScopedEnvironment env_;
};

TEST_F(RegistryStrings, WritesCreateTheKeyAndReadBack) {
  EXPECT_EQ(readRegString(RegistryRoot::LocalMachine, kDownloaderKey, "GA_PC"), "");
  EXPECT_TRUE(writeRegString(RegistryRoot::LocalMachine, kDownloaderKey, "GA_PC", "1"));
  EXPECT_EQ(readRegString(RegistryRoot::LocalMachine, kDownloaderKey, "GA_PC"), "1");
  EXPECT_EQ(readRegString(RegistryRoot::LocalMachine, "software\\corvane\\DOWNLOADER2.5.0", "GA_PC"), "1");
  EXPECT_EQ(readRegString(RegistryRoot::CurrentUser, kDownloaderKey, "GA_PC"), "");
  EXPECT_EQ(readRegString(RegistryRoot::LocalMachine, kDownloaderKey, "Other"), "");
}

TEST_F(RegistryStrings, ReadsAtMost129Utf16Units) {
  struct Case {
    std::string text;
    bool readable;
  } cases[] = {
      {std::string(129, 'a'), true},
      {std::string(130, 'a'), false},
      {std::string(128, 'a') + "\xe4\xb8\xad", true},       // one unit
      {std::string(128, 'a') + "\xf0\x9f\x98\x80", false},  // a surrogate pair: two units
      {std::string(127, 'a') + "\xf0\x9f\x98\x80", true},
      {"", true},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(writeRegString(RegistryRoot::CurrentUser, "Software\\Corvane\\Wayloft", "Lang", c.text));
    EXPECT_EQ(readRegString(RegistryRoot::CurrentUser, "Software\\Corvane\\Wayloft", "Lang"),
              c.readable ? c.text : "")
        << c.text.size() << " bytes";
  }
}

TEST_F(RegistryStrings, AValueEndsAtItsFirstZero) {
  ASSERT_TRUE(writeRegString(RegistryRoot::CurrentUser, "Software\\Corvane", "Value", std::string("ab\0cd", 5)));
  EXPECT_EQ(readRegString(RegistryRoot::CurrentUser, "Software\\Corvane", "Value"), "ab");
}

TEST_F(RegistryStrings, MultiStringValuesAreNotStrings) {
  ASSERT_TRUE(platform::writeRegistryMultiString({RegistryRoot::CurrentUser, "Software\\Corvane"}, "List", {"a", "b"}));
  EXPECT_EQ(readRegString(RegistryRoot::CurrentUser, "Software\\Corvane", "List"), "");
}

TEST_F(RegistryStrings, UnusableRegistryFolderGivesDefaults) {
  testing_support::writeFile(folder_ / "blocked", "a file where the folder should be");
  env_.set("WAYLOFT_REGISTRY_DIR", (folder_ / "blocked").string());
  EXPECT_FALSE(writeRegString(RegistryRoot::LocalMachine, kDownloaderKey, "GA_PC", "1"));
  EXPECT_EQ(readRegString(RegistryRoot::LocalMachine, kDownloaderKey, "GA_PC"), "");
}

}  // namespace
