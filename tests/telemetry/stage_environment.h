// A stage started for one test, the installer's settings pointed at it, and a registry and
// the web-log component's folders of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "stage/stage.h"
#include "support/scoped_environment.h"
#include "support/temp_dir.h"

class StageEnvironmentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_EQ(stage_.start(&error), stage::kStarted) << error;
    for (const auto& line : stage_.environment()) env_.set(line.name, line.value);
    env_.set("WAYLOFT_TEST_DATA_COLLECTOR", stage_.serviceUrl(stage::Service::DataCollector));
    env_.set("WAYLOFT_REGISTRY_DIR", (folders_ / "registry").string());
    std::filesystem::create_directories(programFolder());
    std::filesystem::create_directories(workingFolder());
  }

  std::filesystem::path programFolder() const { return folders_ / "program"; }
  std::filesystem::path workingFolder() const { return folders_ / "work"; }

  std::vector<stage::RecordedRequest> requestsTo(std::string_view path) const { return stage_.requestsTo(path); }

  testing_support::ScopedEnvironment env_;
  testing_support::TempDir folders_;
  stage::Stage stage_;
};
