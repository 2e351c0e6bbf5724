// How many requests a host can draw from a download: redirects are followed once per
// request, every request waits for its host's turn, and a host whose answers keep the
// download below a useful rate ends it as stalled.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "download/download_impl.h"
#include "download/download_task_manager.h"
#include "download/host_request_rate.h"
#include "download_stage_fixture.h"
#include "support/log_capture.h"

namespace download_test {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using std::chrono::milliseconds;

TEST(HostRequestRate, ABurstGoesAtOnceThenOneTurnPerSpacingForEachHost) {
  HostRequestRate rate(milliseconds(100), 3);
  const auto start = HostRequestRate::Clock::now();
  const struct {
    const char* host;
    milliseconds at;
    milliseconds wait;
  } turns[] = {
      {"a", milliseconds(0), milliseconds(0)},     {"a", milliseconds(0), milliseconds(0)},
      {"a", milliseconds(0), milliseconds(0)},     {"a", milliseconds(0), milliseconds(100)},
      {"a", milliseconds(0), milliseconds(200)},   {"b", milliseconds(0), milliseconds(0)},
      {"a", milliseconds(250), milliseconds(50)},  {"a", milliseconds(2000), milliseconds(0)},
      {"a", milliseconds(2000), milliseconds(0)},
  };
  for (const auto& turn : turns) {
    EXPECT_EQ(rate.reserve(turn.host, start + turn.at), turn.wait) << turn.host << " at " << turn.at.count();
  }
}

TEST(HostRequestRate, NamesTheHostOfAUrl) {
  EXPECT_EQ(urlHost("https://dl.example.test:8443/a/b?c"), "dl.example.test");
  EXPECT_EQ(urlHost("not a url"), "");
}

class RequestBounds : public DownloadStageTest {};

// A redirect cycle: the probe follows it alone, one request per pass up to its bound, and
// gives up at once instead of starting over four more times.
TEST_F(RequestBounds, ARedirectCycleCostsOneProbesPasses) {
  stage_.addPatternFile("setup.exe", 2 * kMiB);
  stage::Faults loop;
  loop.redirectLoop = true;
  stage_.setFaults("/setup.exe", loop);
  LogCapture log;
  CDownLoadImpl driver(events_, timings_);
  EXPECT_EQ(driver.SuperDownloadFile(url("setup.exe"), path("setup.exe"), ""), -1);
  std::size_t heads = 0;
  for (const auto& request : stage_.requestsTo("/setup.exe")) heads += request.method == "HEAD";
  // The probe's passes, and the warm-ups of the other workers, which follow nothing.
  EXPECT_LE(heads, static_cast<std::size_t>(CDownloadTaskManager::kMaxProbePasses + CDownLoadImpl::kWorkers - 1));
  EXPECT_THAT(log.messages(), Contains(HasSubstr("redirected more than")));
}

// Honest answers that keep the rate below any use (here: a short window and a high bar)
// end the download as stalled.
TEST_F(RequestBounds, AHostBelowAUsefulRateIsStalled) {
  stage_.addPatternFile("setup.exe", 4 * kMiB);
  stage::Faults slow;
  slow.throttleBytesPerSecond = 16 * 1024;
  stage_.setFaults("/setup.exe", slow);
  timings_.usefulRateWindow = milliseconds(1000);
  timings_.usefulBytesPerSecond = 1024 * 1024;
  LogCapture log;
  CDownLoadImpl driver(events_, timings_);
  EXPECT_EQ(driver.SuperDownloadFile(url("setup.exe"), path("setup.exe"), ""), -3);
  EXPECT_THAT(log.messages(), Contains(HasSubstr(" Download too slow: ")));
}

}  // namespace
}  // namespace download_test
