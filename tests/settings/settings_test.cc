/*
 * Checks that a setting's value comes from its environment variable, or from the built-in default
 * when that is unset, and that the table of settings is consistent and documented in the README.
 */
#include "settings/settings.h"

#include <gtest/gtest.h>

#include <set>

#include "support/scoped_environment.h"
#include "support/temp_dir.h"

namespace {

using settings::Setting;
using testing_support::ScopedEnvironment;

TEST(Settings, BuiltInDefaultUnlessTheEnvironmentSaysOtherwise) {
  ScopedEnvironment env;
  env.unset("WAYLOFT_UPDATE_SERVER");
  EXPECT_EQ(settings::value(Setting::UpdateServer), settings::info(Setting::UpdateServer).builtInDefault);

  env.set("WAYLOFT_UPDATE_SERVER", "127.0.0.1:8080");
  EXPECT_EQ(settings::value(Setting::UpdateServer), "127.0.0.1:8080");

  // An empty value is a choice too (for example: use the system's trusted roots).
  env.set("WAYLOFT_UPDATE_SERVER", "");
  EXPECT_EQ(settings::value(Setting::UpdateServer), "");
}

TEST(Settings, NamesAreUniqueUnderOnePrefix) {
  std::set<std::string_view> names;
  for (const auto& entry : settings::all()) {
    EXPECT_TRUE(entry.name.starts_with("WAYLOFT_")) << entry.name;
    // insert() reports false in second for a name already present, so a duplicate fails here.
    EXPECT_TRUE(names.insert(entry.name).second) << entry.name;
    EXPECT_FALSE(entry.purpose.empty()) << entry.name;
  }
}

TEST(Settings, ReadmeDocumentsEverySetting) {
  const std::string readme = testing_support::readFile(README_PATH);
  for (const auto& entry : settings::all()) {
    // The backticks on both sides demand the whole name: one that merely begins a longer
    // documented name is not found.
    EXPECT_NE(readme.find("`" + std::string(entry.name) + "`"), std::string::npos)
        << entry.name << " is missing from README.md";
  }
}

}  // namespace
