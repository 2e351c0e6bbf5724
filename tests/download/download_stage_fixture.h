// A stage started in-process for each download test, with the installer's settings
// pointed at it (the test CA for HTTPS, a registry folder of its own), a folder for the
// downloaded files, a live network and short engine time limits.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "download_test_timings.h"
#include "platform/network_state.h"
#include "support/recording_event_sink.h"
#include "stage/stage.h"
#include "support/scoped_environment.h"
#include "support/temp_dir.h"

namespace download_test {

class DownloadStageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_EQ(stage_.start(&error), stage::kStarted) << error;
    env_.set("WAYLOFT_TLS_CA_FILE", stage_.tls().caFile.string());
    env_.set("WAYLOFT_REGISTRY_DIR", (dir_ / "registry").string());
  }

  std::string url(const std::string& name, const std::string& listener = "http") const {
    return stage_.baseUrl(listener) + "/" + name;
  }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  stage::Stage stage_;
  testing_support::TempDir dir_;
  testing_support::ScopedEnvironment env_;
  platform::ScopedNetworkStateForTesting network_{true};
  RecordingEventSink events_;
  DownloadTimings timings_ = testTimings();
};

}  // namespace download_test
