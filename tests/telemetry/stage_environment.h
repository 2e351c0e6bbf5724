// A stage for one test, the installer's settings pointed at it, and a registry and the
// web-log component's folders of the test's own. The Windows build under Wine talks to the
// stage the host runs instead (tests/windows/remote_stage.h): wine_run.sh already set its
// settings, and each test starts from its record and faults cleared.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/scoped_environment.h"
#include "support/temp_dir.h"
#ifdef _WIN32
#include "remote_stage.h"
using TelemetryStage = windows_test::RemoteStage;
#else
#include "stage/stage.h"
using TelemetryStage = stage::Stage;
#endif

class StageEnvironmentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
#ifdef _WIN32
    ASSERT_EQ(stage_.reset(&error), 0) << error;
    // The stage's bootstrap text names the log server by address, which Schannel does not
    // match against the certificate: name it as the suites reach it.
    const stage::CannedAnswer bootstrap{200, TelemetryStage::baseUrl("https"), "text/plain", stage::Service::LogServer};
    ASSERT_EQ(stage_.setAnswer("/downloads/service/softwarelog.txt", bootstrap, &error), 0) << error;
#else
    ASSERT_EQ(stage_.start(&error), stage::kStarted) << error;
    for (const auto& line : stage_.environment()) env_.set(line.name, line.value);
#endif
    env_.set("WAYLOFT_REGISTRY_DIR", (folders_ / "registry").string());
    std::filesystem::create_directories(programFolder());
    std::filesystem::create_directories(workingFolder());
  }

  std::filesystem::path programFolder() const { return folders_ / "program"; }
  std::filesystem::path workingFolder() const { return folders_ / "work"; }

  std::vector<stage::RecordedRequest> requestsTo(std::string_view path) const { return stage_.requestsTo(path); }

  testing_support::ScopedEnvironment env_;
  testing_support::TempDir folders_;
  TelemetryStage stage_;
};
