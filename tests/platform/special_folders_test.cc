/*
 * Checks how the program files, home and desktop folders follow the environment. Variables change
 * between calls within one test, so the functions must look them up again on each call instead of
 * keeping a first answer.
 */
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include "platform/special_folders.h"
#include "support/scoped_environment.h"
#include "support/temp_dir.h"

namespace {

TEST(SpecialFolders, ProgramFilesFolderFollowsItsSetting) {
  testing_support::ScopedEnvironment env;
  env.set("HOME", "/home/someone");
  const std::string systemDefault = access("/opt", W_OK) == 0 ? "/opt" : "/home/someone/.local/opt";
  // A trailing slash is dropped, and an empty setting counts as none.
  const std::pair<const char*, std::string> cases[] = {
      {"/srv/programs/", "/srv/programs"},
      {"/srv/programs", "/srv/programs"},
      {"", systemDefault},
  };
  for (const auto& [setting, expected] : cases) {
    env.set("WAYLOFT_PROGRAM_FILES_DIR", setting);
    EXPECT_EQ(platform::programFilesFolder(), expected) << setting;
  }
}

// Without HOME the folders come from the password database, never from "/".
TEST(SpecialFolders, HomeComesFromThePasswordDatabaseWithoutHome) {
  testing_support::TempDir config;
  testing_support::ScopedEnvironment env;
  // The configuration folder is an empty one, so the desktop settings of whoever runs the test
  // cannot change the expected path.
  env.unset("HOME").unset("XDG_DESKTOP_DIR").set("XDG_CONFIG_HOME", config.path().string());
  const passwd* entry = ::getpwuid(::getuid());
  ASSERT_NE(entry, nullptr);
  const std::string home = entry->pw_dir;
  EXPECT_EQ(platform::homeFolder(), home);
  EXPECT_EQ(platform::desktopFolder(), home + "/Desktop");
  env.set("HOME", "");
  EXPECT_EQ(platform::homeFolder(), home);
  env.set("HOME", "/home/someone");
  EXPECT_EQ(platform::homeFolder(), "/home/someone");
}

}  // namespace
