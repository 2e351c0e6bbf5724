#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/special_folders.h"
#include "support/scoped_environment.h"

namespace {

TEST(SpecialFolders, ProgramFilesFolderFollowsItsSetting) {
  testing_support::ScopedEnvironment env;
  env.set("HOME", "/home/someone");
  const std::string systemDefault = access("/opt", W_OK) == 0 ? "/opt" : "/home/someone/.local/opt";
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

}  // namespace
