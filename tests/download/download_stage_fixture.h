// A stage started in-process for each download test, with the installer's settings
// pointed at it (the test CA for HTTPS, a registry folder of its own), a folder for the
// downloaded files, a live network and short engine time limits.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "download/download_timings.h"
#include "platform/network_state.h"
#include "support/recording_event_sink.h"
#include "stage/stage.h"
#include "support/scoped_environment.h"
#include "support/temp_dir.h"

namespace download_test {

inline constexpr std::int64_t kMiB = 1048576;

// Time limits short enough for tests, with room for a loaded machine; tests that need a
// request to run out of time set a shorter limit themselves.
inline DownloadTimings testTimings() {
  DownloadTimings timings;
  timings.requestTimeout = std::chrono::milliseconds(5000);
  timings.connectTimeout = std::chrono::milliseconds(5000);
  timings.probeTimeout = std::chrono::milliseconds(3000);
  timings.pageTimeout = std::chrono::milliseconds(3000);
  timings.noSpeedReport = std::chrono::milliseconds(300);
  timings.stallLimit = std::chrono::milliseconds(1500);
  timings.retryPause = std::chrono::milliseconds(10);
  timings.retryPauseMost = std::chrono::milliseconds(40);
  return timings;
}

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
