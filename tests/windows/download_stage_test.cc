// The download engine as a Windows program against the host's stage: whole downloads over
// HTTP and HTTPS (Schannel, the stage's test CA), a resume from the task-info file, and the
// server faults the engine must ride out or report.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "download/download_impl.h"
#include "download/download_task.h"
#include "download_test_timings.h"
#include "platform/network_state.h"
#include "remote_stage.h"
#include "support/recording_event_sink.h"
#include "support/temp_dir.h"
#include "task_info_xml.h"

namespace {

using download_test::kMiB;
using download_test::SavedTask;
using windows_test::RemoteStage;

// Ties a real download engine to the host's stage, which serves the files, injects the faults and
// counts the requests. The stage outlives a single test, so its state is reset around each one.
class WineDownloadStage : public ::testing::Test {
 protected:
  // A failed assertion here skips the test's body, so a missing stage shows up as this message and
  // not as a string of download errors. Clearing the requests lets countOf start from zero.
  void SetUp() override {
    ASSERT_FALSE(RemoteStage::baseUrl("http").empty()) << "started without the host's stage (host_stage.sh)";
    ASSERT_EQ(stage_.clearAllFaults(), 0);
    ASSERT_EQ(stage_.clearRequests(), 0);
  }
  // Runs even when a test stops at an assertion, so its faults do not reach the next one.
  void TearDown() override { stage_.clearAllFaults(); }

  // A failed assertion leaves this helper but not the calling test, which goes on without the
  // file.
  void addFile(const std::string& name, std::int64_t size, std::uint64_t seed) {
    std::string error;
    ASSERT_EQ(stage_.addPatternFile(name, static_cast<std::uint64_t>(size), seed, &error), 0) << error;
  }
  // A new driver for every call: a resume can draw on nothing but the files on disk, and a change
  // to timings_ counts from the next call.
  int download(const std::string& remote, const std::string& local) {
    CDownLoadImpl driver(events_, timings_);
    return driver.SuperDownloadFile(remote, local, "");
  }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  RemoteStage stage_;
  testing_support::TempDir dir_;
  platform::ScopedNetworkStateForTesting network_{true};
  RecordingEventSink events_;
  DownloadTimings timings_ = download_test::testTimings();
};

TEST_F(WineDownloadStage, DownloadsWholeOverHttpAndHttps) {
  // The odd 4321 bytes make the length no whole number of MiB, so a lost or padded tail would show
  // in the size and the MD5.
  addFile("setup.exe", 3 * kMiB + 4321, 21);
  for (const char* listener : {"http", "https"}) {
    const std::string local = path(std::string(listener) + ".exe");
    EXPECT_EQ(download(RemoteStage::url("setup.exe", listener), local), CDownLoadImpl::kComplete) << listener;
    EXPECT_EQ(fileMd5Hex(local), stage_.fileMd5("setup.exe")) << listener;
    EXPECT_EQ(std::filesystem::file_size(local), static_cast<std::uintmax_t>(3 * kMiB + 4321)) << listener;
  }
}

// The first run's file with two segments lost and marked so: only those are asked for again.
TEST_F(WineDownloadStage, ResumesOnlyTheSegmentsTheTaskInfoFileCountsAsMissing) {
  const std::int64_t length = 4 * kMiB + 100;
  addFile("setup.exe", length, 22);
  ASSERT_EQ(download(RemoteStage::url("setup.exe"), path("setup.exe")), CDownLoadImpl::kComplete);
  {
    // Opening for both reading and writing keeps the first 2 MiB; writing alone would empty the
    // file. The zeros then cover the rest, 2 MiB + 100 bytes, without changing the length.
    std::fstream file(path("setup.exe"), std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(2 * kMiB);
    const std::string zeros(2 * kMiB + 100, '\0');
    file.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
  }
  std::vector<SavedTask> tasks = download_test::savedLayout(length, TASK_FINISHED);
  // Segments 2 and 3, counted from zero, go back to tried with their position at their start, so
  // none of their bytes count as received. The others stay finished.
  for (int i : {2, 3}) tasks[i] = {tasks[i].start, tasks[i].end, tasks[i].start, TASK_TRIED, tasks[i].id};
  // The engine looks for the task info beside the download, under its name plus .xml.
  testing_support::writeFile(path("setup.exe.xml"),
                             download_test::taskInfoXml(length, tasks, RemoteStage::url("setup.exe")));
  // Forgets the first run's requests, which would otherwise be counted below.
  ASSERT_EQ(stage_.clearRequests(), 0);

  EXPECT_EQ(download(RemoteStage::url("setup.exe"), path("setup.exe")), CDownLoadImpl::kComplete);
  EXPECT_EQ(fileMd5Hex(path("setup.exe")), stage_.fileMd5("setup.exe"));
  // The two segments, and the KiB at each end of the counted ones, compared first.
  EXPECT_EQ(stage_.countOf("/setup.exe", "GET"), 4u);
}

TEST_F(WineDownloadStage, ServerFaults) {
  struct Case {
    const char* what;
    Json::Value faults;
    int expected;
  };
  Json::Value drop, ignoreRange, stall;
  // Connections break after 200000 bytes, but just three times, so the retries can finish the
  // file.
  drop["drop_after"] = 200000;
  drop["times"] = 3;
  ignoreRange["ignore_range"] = true;
  // Stalls before the first byte, so the run can end in nothing but kStalled.
  stall["stall_after"] = 0;
  const Case cases[] = {
      {"connections dropped mid-segment", drop, CDownLoadImpl::kComplete},
      {"every range answered with the whole file", ignoreRange, CDownLoadImpl::kComplete},
      {"a server that stops sending", stall, CDownLoadImpl::kStalled},
  };
  addFile("setup.exe", 2 * kMiB + 777, 23);
  // Set before the first download, as each driver is handed the timings when it is built. It keeps
  // the stalled case short.
  timings_.requestTimeout = std::chrono::milliseconds(1000);
  int round = 0;
  for (const Case& c : cases) {
    ASSERT_EQ(stage_.setFaults("/setup.exe", c.faults), 0) << c.what;
    // A name of its own for each round, so that no case resumes from the file of the one before.
    const std::string local = path("case" + std::to_string(round++) + ".exe");
    EXPECT_EQ(download(RemoteStage::url("setup.exe"), local), c.expected) << c.what;
    if (c.expected == CDownLoadImpl::kComplete) {
      EXPECT_EQ(fileMd5Hex(local), stage_.fileMd5("setup.exe")) << c.what;
    }
    ASSERT_EQ(stage_.clearAllFaults(), 0);
  }
}

}  // namespace
