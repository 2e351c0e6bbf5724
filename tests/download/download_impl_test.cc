// SuperDownloadFile end to end against the stage: complete downloads, resumes, the
// watchdog's results and the statistics events.
#include "download/download_impl.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "support/connect_proxy.h"
#include "support/log_capture.h"
#include "download/download_task.h"
#include "download_stage_fixture.h"
#include "platform/positioned_file.h"
#include "stage/body_source.h"
#include "task_info_xml.h"

namespace download_test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

class ProgressLog : public DownloadProgressReceiver {
 public:
  void OnDownloadProgress(std::int64_t done, std::int64_t total) override { calls.emplace_back(done, total); }
  std::vector<std::pair<std::int64_t, std::int64_t>> calls;
};

class SuperDownload : public DownloadStageTest {
 protected:
  int download(const std::string& remote, const std::string& local) {
    CDownLoadImpl driver(events_, timings_);
    driver.setProgressReceiver(&progress_);
    return driver.SuperDownloadFile(remote, local, "");
  }
  std::vector<std::string> actions(const std::string& category) const {
    std::vector<std::string> found;
    for (const auto& event : events_.withCategory(category)) found.push_back(event.action);
    return found;
  }
  std::size_t requestsTo(const std::string& name, const std::string& method) const {
    std::size_t count = 0;
    for (const auto& request : stage_.requestsTo("/" + name)) count += request.method == method;
    return count;
  }
  std::size_t getsTo(const std::string& name) const { return requestsTo(name, "GET"); }

  ProgressLog progress_;
};

TEST_F(SuperDownload, DownloadsOverHttpAndHttpsAndReportsTheSpeed) {
  stage_.addPatternFile("setup.exe", 5 * kMiB + 12345, 11);
  for (const char* listener : {"http", "https"}) {
    const std::string local = path(std::string(listener) + ".exe");
    LogCapture log;
    EXPECT_EQ(download(url("setup.exe", listener), local), 1) << listener;
    EXPECT_EQ(fileMd5Hex(local), stage_.fileMd5("setup.exe")) << listener;
    EXPECT_THAT(log.messages(), Contains(HasSubstr(" Average speed: "))) << listener;
    EXPECT_THAT(log.messages(), Contains(HasSubstr(" Download speed range "))) << listener;
  }
  EXPECT_THAT(actions("DownloadSpeed"), ElementsAre("Server", "Server"));
  EXPECT_THAT(actions("DownloaderInfo"), ElementsAre("TotalRequestTimes", "TotalRequestTimes"));
  EXPECT_THAT(actions("DownloaderInfo00"),
              ElementsAre("DownloadRateMin", "DownloadRateMax", "DownloadRateMin", "DownloadRateMax"));
  EXPECT_THAT(events_.withCategory("DownloaderInfo")[0].label, "5");  // one request per segment
  EXPECT_THAT(events_.withCategory("DownloadSpeed")[0].label, ::testing::MatchesRegex("[0-9]+\\.[0-9]MB/s"));
  EXPECT_THAT(events_.withCategory("DownloaderInfo00")[1].label, ::testing::MatchesRegex("[0-9]+\\.[0-9] MB/s"));
  EXPECT_FALSE(events_.anySynchronous());
  ASSERT_FALSE(progress_.calls.empty());
  for (const auto& [done, total] : progress_.calls) EXPECT_EQ(total, 5 * kMiB + 12345);
}

// Behind a proxy an HTTPS request first gets the proxy's own "200 Connection established";
// that answer is not the server's, and every range past the first still arrives.
TEST_F(SuperDownload, DownloadsOverHttpsThroughATunnellingProxy) {
  stage_.addPatternFile("setup.exe", 3 * kMiB + 7, 12);
  const std::string base = stage_.baseUrl("https");
  const int port = std::stoi(base.substr(base.rfind(':') + 1));
  testing_support::ConnectProxy proxy(port, port);
  for (const char* name : {"https_proxy", "HTTPS_PROXY"}) env_.set(name, "http://127.0.0.1:" + std::to_string(proxy.port()));
  for (const char* name : {"no_proxy", "NO_PROXY"}) env_.set(name, "");
  LogCapture log;
  EXPECT_EQ(download(url("setup.exe", "https"), path("setup.exe")), 1);
  EXPECT_EQ(fileMd5Hex(path("setup.exe")), stage_.fileMd5("setup.exe"));
  EXPECT_FALSE(proxy.targets().empty());
  // Workers open no connections ahead through a proxy: the probe's is the only HEAD.
  EXPECT_EQ(requestsTo("setup.exe", "HEAD"), 1u);
  // No request was turned away for the proxy's answer (a retry on a reused tunnel hides it).
  EXPECT_THAT(log.messages(), Not(Contains(HasSubstr("HeaderCallback error"))));
  EXPECT_EQ(events_.withCategory("DownloaderInfo")[0].label, "3");
}

// The workers open their connections while the length is probed: no ranged request waits
// for a handshake of its own, over HTTP or HTTPS. The pace leaves even a late warm-up on a
// loaded machine time to finish before the download does.
TEST_F(SuperDownload, EveryRangedRequestGoesOverAConnectionOpenedDuringTheProbe) {
  stage_.addPatternFile("setup.exe", 30 * kMiB, 13);
  stage::Faults paced;
  paced.throttleBytesPerSecond = 2 * kMiB;
  stage_.setFaults("/setup.exe", paced);
  for (const char* listener : {"http", "https"}) {
    stage_.clearRequests();
    EXPECT_EQ(download(url("setup.exe", listener), path(std::string(listener) + ".exe")), 1) << listener;
    std::set<int> openedByHeads;
    std::size_t gets = 0;
    for (const auto& request : stage_.requestsTo("/setup.exe")) {
      if (request.method == "HEAD") openedByHeads.insert(request.remotePort);
      if (request.method != "GET") continue;
      ++gets;
      EXPECT_EQ(openedByHeads.count(request.remotePort), 1u) << listener << " " << request.header("Range");
    }
    EXPECT_GE(gets, 10u) << listener;
    EXPECT_EQ(openedByHeads.size(), 10u) << listener;
  }
}

TEST_F(SuperDownload, NamesTheCdnInItsSpeedEvent) {
  stage_.addPatternFile("dl.setup.exe", 100000);
  EXPECT_EQ(download(url("dl.setup.exe"), path("setup.exe")), 1);
  EXPECT_THAT(actions("DownloadSpeed"), ElementsAre("CDN"));
}

TEST_F(SuperDownload, KeepsACompleteFileWithoutTransferringAByte) {
  stage_.addPatternFile("setup.exe", 2 * kMiB + 5, 2);
  ASSERT_EQ(download(url("setup.exe"), path("setup.exe")), 1);
  events_.clear();
  stage_.clearRequests();
  progress_.calls.clear();

  EXPECT_EQ(download(url("setup.exe"), path("setup.exe")), 1);
  // Only both ends of what is counted are compared with the server's: 1 KiB each.
  EXPECT_EQ(getsTo("setup.exe"), 2u);
  for (const auto& request : stage_.requestsTo("/setup.exe")) {
    if (request.method == "GET") {
      EXPECT_THAT(request.header("Range"), ::testing::MatchesRegex("bytes=[0-9]+-[0-9]+"));
    }
  }
  ASSERT_FALSE(progress_.calls.empty());
  EXPECT_EQ(progress_.calls.back(), std::make_pair(2 * kMiB + 5, 2 * kMiB + 5));
  EXPECT_TRUE(events_.withCategory("DownloadSpeed").empty());
  EXPECT_EQ(fileMd5Hex(path("setup.exe")), stage_.fileMd5("setup.exe"));
}

TEST_F(SuperDownload, ResumesTheSegmentsTheTaskInfoFileCountsAsMissing) {
  const std::int64_t length = 4 * kMiB + 100;
  stage_.addPatternFile("setup.exe", length, 4);
  std::string bytes(length, '\0');
  stage::fillPattern(4, 0, std::span<char>(bytes.data(), 2 * kMiB));  // the first two segments are in place
  testing_support::writeFile(path("setup.exe"), bytes);
  std::vector<SavedTask> tasks = savedLayout(length, 0);
  for (int i : {0, 1}) tasks[i] = {tasks[i].start, tasks[i].end, tasks[i].end, TASK_FINISHED, tasks[i].id};
  testing_support::writeFile(path("setup.exe.xml"), taskInfoXml(length, tasks, url("setup.exe")));

  EXPECT_EQ(download(url("setup.exe"), path("setup.exe")), 1);
  EXPECT_EQ(fileMd5Hex(path("setup.exe")), stage_.fileMd5("setup.exe"));
  // The two missing segments, and both ends of the counted ones compared first.
  EXPECT_EQ(getsTo("setup.exe"), 4u);
  EXPECT_EQ(events_.withCategory("DownloaderInfo")[0].label, "2");
}

TEST_F(SuperDownload, StartsAfreshFromAFileOfAnotherLength) {
  stage_.addPatternFile("setup.exe", 3 * kMiB, 6);
  testing_support::writeFile(path("setup.exe"), std::string(1000, 'x'));
  testing_support::writeFile(path("setup.exe.xml"), taskInfoXml(3 * kMiB, savedLayout(3 * kMiB, 1), url("setup.exe")));
  EXPECT_EQ(download(url("setup.exe"), path("setup.exe")), 1);
  EXPECT_EQ(fileMd5Hex(path("setup.exe")), stage_.fileMd5("setup.exe"));
  EXPECT_EQ(getsTo("setup.exe"), 3u);
}

TEST_F(SuperDownload, ResumesOnlyWhatWasWrittenForTheUrlItIsGiven) {
  stage_.addPatternFile("a.exe", 3 * kMiB, 21);
  stage_.addPatternFile("b.exe", 3 * kMiB, 22);
  ASSERT_EQ(download(url("a.exe"), path("setup.exe")), 1);
  // Another URL over the same files: the new one wins.
  EXPECT_EQ(download(url("b.exe"), path("setup.exe")), 1);
  EXPECT_EQ(fileMd5Hex(path("setup.exe")), stage_.fileMd5("b.exe"));
  EXPECT_EQ(getsTo("b.exe"), 3u);
  // The download gone, its task-info file kept: fetched again.
  std::filesystem::remove(path("setup.exe"));
  EXPECT_EQ(download(url("b.exe"), path("setup.exe")), 1);
  EXPECT_EQ(fileMd5Hex(path("setup.exe")), stage_.fileMd5("b.exe"));
}

// A server that answers every range with the whole file (status 200): its answers to later
// ranges are refused, and the file comes as one stream, whole and right, also when an
// earlier run left segments in place.
TEST_F(SuperDownload, AServerThatIgnoresRangesIsReadAsOneStream) {
  const std::int64_t length = 5 * kMiB + 12345;
  stage_.addPatternFile("setup.exe", length, 8);
  stage::Faults ignoreRange;
  ignoreRange.ignoreRange = true;
  stage_.setFaults("/setup.exe", ignoreRange);
  for (const bool resumed : {false, true}) {
    std::filesystem::remove(path("setup.exe"));
    std::filesystem::remove(path("setup.exe.xml"));
    if (resumed) {
      std::string bytes(length, '\0');
      stage::fillPattern(8, 2 * kMiB, std::span<char>(bytes.data() + 2 * kMiB, kMiB + 1000));
      testing_support::writeFile(path("setup.exe"), bytes);
      std::vector<SavedTask> tasks = savedLayout(length, 0);
      tasks[2] = {tasks[2].start, tasks[2].end, tasks[2].end, TASK_FINISHED, tasks[2].id};
      tasks[3] = {tasks[3].start, tasks[3].end, tasks[3].start + 1000, TASK_TRIED, tasks[3].id};
      testing_support::writeFile(path("setup.exe.xml"), taskInfoXml(length, tasks, url("setup.exe")));
    }
    stage_.clearRequests();
    LogCapture log;
    EXPECT_EQ(download(url("setup.exe"), path("setup.exe")), 1) << resumed;
    EXPECT_EQ(fileMd5Hex(path("setup.exe")), stage_.fileMd5("setup.exe")) << resumed;
    EXPECT_THAT(log.messages(), Contains(HasSubstr(" The server ignores byte ranges: the download goes on as one "
                                                   "stream of the whole file")))
        << resumed;
    // The ranged requests of the first pass, then the stream (and what ran from the start).
    EXPECT_LE(getsTo("setup.exe"), std::size_t{CDownLoadImpl::kWorkers} + 3) << resumed;
  }
}

TEST_F(SuperDownload, ASegmentThatMovedNothingIsAskedForAgainOnlyAfterAPause) {
  stage_.addPatternFile("setup.exe", 3 * kMiB);
  stage::Faults dropped;
  dropped.dropAfterBytes = 0;  // the answer's head, then the connection closes
  stage_.setFaults("/setup.exe", dropped);
  timings_.retryPause = std::chrono::milliseconds(100);
  timings_.retryPauseMost = std::chrono::milliseconds(400);
  EXPECT_EQ(download(url("setup.exe"), path("setup.exe")), -3);
  // Within the 1.5 s stall limit each segment is tried at 0, 0.1, 0.3, 0.7, 1.1 and 1.5 s.
  EXPECT_LE(getsTo("setup.exe"), 3u * 8);
  EXPECT_GE(getsTo("setup.exe"), 3u * 3);
}

TEST_F(SuperDownload, ASlowDripEndsAsStalled) {
  stage_.addPatternFile("setup.exe", 2 * kMiB);
  stage::Faults drip;
  drip.throttleBytesPerSecond = 200;
  stage_.setFaults("/setup.exe", drip);
  timings_.minimumBytesPerSecond = 10240;
  std::atomic<bool> stop{false};
  std::thread watchdog([&stop] {
    std::this_thread::sleep_for(std::chrono::seconds(8));
    stop = true;
  });
  CDownLoadImpl driver(events_, timings_);
  driver.setStopFlag(&stop);
  EXPECT_EQ(driver.SuperDownloadFile(url("setup.exe"), path("setup.exe"), ""), -3);
  stop = true;
  watchdog.join();
}

TEST_F(SuperDownload, FailsWhenTheEngineCannotStart) {
  stage_.addPatternFile("setup.exe", 100);
  LogCapture log;
  const struct {
    const char* what;
    std::string remote;
    std::string local;
  } cases[] = {
      {"no length", "http://127.0.0.1:1/setup.exe", path("a.exe")},
      {"no folder", url("setup.exe"), path("missing/a.exe")},
      {"a URL too long", url("setup.exe") + "?" + std::string(260, 'q'), path("a.exe")},
      {"a name longer than the file system takes", url("setup.exe"), path(std::string(256, 'p'))},
  };
  for (const auto& c : cases) EXPECT_EQ(download(c.remote, c.local), -1) << c.what;
  EXPECT_THAT(log.messages(), Contains(HasSubstr(" [Error]: url or path too long")));
}

// A stop ends the requests in flight on purpose: the log says so, never as a libcurl error.
TEST_F(SuperDownload, AStopEndsRequestsInFlightWithoutCallingThemErrors) {
  stage_.addPatternFile("setup.exe", 4 * kMiB);
  stage::Faults slow;
  slow.throttleBytesPerSecond = 64 * 1024;
  stage_.setFaults("/setup.exe", slow);
  std::atomic<bool> stop{false};
  // Stops once the first bytes have come: the other requests are still streaming then.
  struct StopAtFirstBytes : DownloadProgressReceiver {
    std::atomic<bool>* stop;
    void OnDownloadProgress(std::int64_t done, std::int64_t) override {
      if (done > 0) *stop = true;
    }
  } receiver;
  receiver.stop = &stop;
  LogCapture log;
  CDownLoadImpl driver(events_, timings_);
  driver.setStopFlag(&stop);
  driver.setProgressReceiver(&receiver);
  EXPECT_EQ(driver.SuperDownloadFile(url("setup.exe"), path("setup.exe"), ""), -1);
  driver.flushRepeatedLines();
  EXPECT_THAT(log.messages(), Contains(HasSubstr(" Request ended: the download stops")));
  EXPECT_THAT(log.messages(), Not(Contains(HasSubstr("Curl Else Error"))));
  EXPECT_THAT(log.messages(), Not(Contains(HasSubstr(" [Error]: "))));
}

TEST_F(SuperDownload, StopsWhenTheNetworkGoesAndKeepsWhatItHas) {
  stage_.addPatternFile("setup.exe", 2 * kMiB);
  network_.set(false);
  EXPECT_EQ(download(url("setup.exe"), path("setup.exe")), -2);
  EXPECT_TRUE(std::filesystem::exists(path("setup.exe")));
  EXPECT_TRUE(std::filesystem::exists(path("setup.exe.xml")));
}

TEST_F(SuperDownload, GivesUpOnAStalledDownloadAfterReportingItOnce) {
  stage_.addPatternFile("setup.exe", 2 * kMiB);
  stage::Faults stall;
  stall.stallAfterBytes = 0;
  stage_.setFaults("/setup.exe", stall);
  timings_.requestTimeout = std::chrono::milliseconds(1000);
  const auto begin = std::chrono::steady_clock::now();
  EXPECT_EQ(download(url("setup.exe"), path("setup.exe")), -3);
  EXPECT_GE(std::chrono::steady_clock::now() - begin, timings_.stallLimit);
  EXPECT_THAT(events_.withCategory("DownloaderInfo00"),
              ElementsAre(RecordedEvent{"DownloaderInfo00", "NoDownloadSpeed", ""}));
  EXPECT_TRUE(std::filesystem::exists(path("setup.exe.xml")));
}

TEST_F(SuperDownload, GivesUpOnACdnThatNeedsTooManyRequests) {
  // Every ranged answer ends before its first byte: nothing is written, the segments go out
  // again and again.
  stage::Faults dropped;
  dropped.dropAfterBytes = 0;
  for (const char* name : {"dl.setup.exe", "setup.exe"}) {
    stage_.addPatternFile(name, 10 * kMiB);
    stage_.setFaults(std::string("/") + name, dropped);
  }
  LogCapture log;
  EXPECT_EQ(download(url("dl.setup.exe"), path("cdn.exe")), -4);
  EXPECT_THAT(log.messages(), Contains(::testing::MatchesRegex(" ---cdn fail:[0-9]+ > 3 \\* 10")));
  EXPECT_GT(getsTo("dl.setup.exe"), 30u);
  // The same trouble on a server of the maker's own ends only as a stall.
  EXPECT_EQ(download(url("setup.exe"), path("server.exe")), -3);
}

TEST_F(SuperDownload, FinishesAFileLargerThanTwoGibibytes) {
  const std::int64_t length = 2049 * kMiB + 777;
  stage_.addPatternFile("big.bin", length, 8);
  // All but the last two segments are in place (as zeros of a sparse file: they are not read
  // back), but for the KiB at each end of them, which a resume compares with the server's.
  { std::ofstream create(path("big.bin")); }
  std::filesystem::resize_file(path("big.bin"), static_cast<std::uintmax_t>(length));
  {
    platform::PositionedFile file;
    ASSERT_TRUE(file.openForUpdate(path("big.bin")));
    for (const std::int64_t at : {std::int64_t{0}, 2047 * kMiB - 1024}) {
      std::string bytes(1024, '\0');
      stage::fillPattern(8, static_cast<std::uint64_t>(at), bytes);
      ASSERT_EQ(file.writeAt(at, bytes.data(), bytes.size()), bytes.size());
    }
  }
  std::vector<SavedTask> tasks = savedLayout(length, TASK_FINISHED);
  for (std::size_t i = tasks.size() - 2; i < tasks.size(); ++i) {
    tasks[i].status = TASK_NEW;
    tasks[i].downloaded = tasks[i].start;
  }
  testing_support::writeFile(path("big.bin.xml"), taskInfoXml(length, tasks, url("big.bin")));

  EXPECT_EQ(download(url("big.bin"), path("big.bin")), 1);
  EXPECT_EQ(getsTo("big.bin"), 4u);  // both ends compared, then the two segments
  const std::int64_t from = 2047 * kMiB;
  std::ifstream file(path("big.bin"), std::ios::binary);
  file.seekg(from);
  std::string tail(static_cast<std::size_t>(length - from), '\0');
  file.read(tail.data(), static_cast<std::streamsize>(tail.size()));
  std::string expected(tail.size(), '\0');
  stage::fillPattern(8, static_cast<std::uint64_t>(from), expected);
  EXPECT_TRUE(tail == expected);
  std::int64_t size = 0;
  ASSERT_TRUE(platform::fileSize(path("big.bin"), size));
  EXPECT_EQ(size, length);
}

TEST_F(SuperDownload, ChecksTheMd5AndWritesTheVerificationRecord) {
  CDownLoadImpl driver(events_, timings_);
  testing_support::writeFile(path("empty.exe"), "");
  LogCapture log;
  const std::string empty = "d41d8cd98f00b204e9800998ecf8427e";
  const struct {
    const char* md5;
    const char* md5Extra;
    int result;
  } cases[] = {
      {"d41d8cd98f00b204e9800998ecf8427e", "", 1},
      {"0123", "d41d8cd98f00b204e9800998ecf8427e", 1},
      {"D41D8CD98F00B204E9800998ECF8427E", "", 1},  // hex digits in either case
      {"0123", "D41D8cd98f00b204e9800998ecf8427E", 1},
      {" d41d8cd98f00b204e9800998ecf8427e\r\n", "", 1},  // published with blanks or a line end
      {"\tD41D8CD98F00B204E9800998ECF8427E ", "", 1},
      {"d41d8cd98f00b204e9800998ecf8427e0", "", 0},  // 33 digits
      {"d41d8cd98f00b204e9800998ecf8427", "", 0},    // 31 digits
      {"d41d8cd98f00b204 e9800998ecf8427e", "", 0},  // a blank inside
      {"d41d8cd98f00b204e9800998ecf8427f", "", 0},
      {"", "", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(driver.checkMD5(path("empty.exe"), c.md5, c.md5Extra, "1.2.3"), c.result) << c.md5 << " " << c.md5Extra;
  }
  EXPECT_EQ(testing_support::readFile(path("empty.exe.db")), "1.2.3###" + empty);
  EXPECT_THAT(log.messages(), Contains(" MD5 of file " + path("empty.exe") + " is " + empty));

  stage_.addPatternFile("setup.exe", 3 * kMiB + 1, 12);
  ASSERT_EQ(download(url("setup.exe"), path("setup.exe")), 1);
  EXPECT_EQ(driver.checkMD5(path("setup.exe"), stage_.fileMd5("setup.exe"), "", "2.7"), 1);
  EXPECT_EQ(testing_support::readFile(path("setup.exe.db")), "2.7###" + stage_.fileMd5("setup.exe"));
  // A record that cannot be written is skipped; an unreadable file digests as empty input.
  EXPECT_EQ(driver.checkMD5(path("missing/none.exe"), empty, "", "1"), 1);
}

}  // namespace
}  // namespace download_test
