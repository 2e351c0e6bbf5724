// The controller and its workers: dispatch, completion, stop and the saved progress.
#include "download/downloader.h"

#include "download/download_impl.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <tinyxml2.h>

#include <filesystem>
#include <span>
#include <thread>

#include "support/log_capture.h"
#include "download_stage_fixture.h"
#include "stage/body_source.h"

namespace download_test {
namespace {

using ::testing::Contains;
using ::testing::Not;

// Each test builds a real CDownloader against the in-process stage and judges it by the requests
// the stage recorded, the log lines and the files left on disk.
class Downloader : public DownloadStageTest {
 protected:
  // The task-info file sits beside the download as name plus ".xml", so a second call with the
  // same name picks up what an earlier run saved. Tests that change timings_ or write those files
  // do so before this call.
  std::unique_ptr<CDownloader> downloader(const std::string& name, int threads = 10) {
    return std::make_unique<CDownloader>(url(name), path(name), path(name) + ".xml", threads, events_, timings_);
  }

  // Runs a started download until the controller ends it.
  static void runToEnd(CDownloader& download) {
    // startDownload returns while the transfer is still running, so the state is polled.
    // waitForController then lets the controller finish before the test reads files or counters.
    // The loop has no time limit of its own and relies on every outcome ending in DOWNLOAD_STOP.
    download.startDownload();
    while (download.state() != DOWNLOAD_STOP) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    download.waitForController();
  }

  std::size_t getsTo(const std::string& name) const {
    // The length probe's HEAD is recorded under the same path, so only GETs are counted as
    // transfers.
    std::size_t count = 0;
    for (const auto& request : stage_.requestsTo("/" + name)) count += request.method == "GET";
    return count;
  }
};

// The integer division to whole bytes per millisecond comes first and the factor 1000 after it.
// 3145728 / 250 gives 12582, hence 12582000, where scaling first would give 12582912. Likewise 999
// bytes in 1000 ms become 0, and a time of zero yields 0 instead of a division by zero.
TEST(AverageSpeed, DividesBeforeScaling) {
  const struct {
    std::int64_t bytes;
    std::int64_t milliseconds;
    std::int64_t speed;
  } cases[] = {{1500, 1000, 1000}, {999, 1000, 0}, {5000, 0, 0}, {3145728, 250, 12582000}};
  for (const auto& c : cases) {
    DownloadInfo info;
    info.downloaded = c.bytes;
    info.totalTime = c.milliseconds;
    EXPECT_EQ(averageSpeed(info), c.speed) << c.bytes << "/" << c.milliseconds;
  }
}

TEST_F(Downloader, OneSegmentNeedsOneRequestAndOneConfirmation) {
  stage_.addPatternFile("one.bin", 300000, 5);
  LogCapture log;
  auto download = downloader("one.bin");
  ASSERT_EQ(download->downloadInit("Download"), EC_SUCCESS);
  runToEnd(*download);
  EXPECT_TRUE(download->started());
  EXPECT_EQ(getsTo("one.bin"), 1u);
  // The reported count is one above the 300000 bytes on disk. PercentTruncatesToTwoDecimals shows
  // the same extra one when it counts 1 of 3 before anything is fetched.
  EXPECT_EQ(download->currentInfo().downloaded, 300001);
  EXPECT_EQ(download->currentInfo().requestTimes, 1);
  EXPECT_EQ(testing_support::readFile(path("one.bin")).size(), 300000u);
  const auto lines = log.messages();
  EXPECT_THAT(lines, Contains(" Download will stop"));
  EXPECT_THAT(lines, Contains(" Stopping Download,Update DownloadInfo"));
  // The final mark is a full-width exclamation mark, and the whole message is compared, leading
  // blank included. An ASCII "!" here would not match.
  EXPECT_THAT(lines, Contains(" Download Stopped！"));
  EXPECT_THAT(lines, Not(Contains(" Stopping Download,Mission Failed")));
  EXPECT_THAT(testing_support::readFile(path("one.bin.xml")), ::testing::HasSubstr("<TaskStatus>1</TaskStatus>"));
}

TEST_F(Downloader, WorkersStreamRunsOfSegmentsAndCountEveryRequest) {
  // The 77 spare bytes belong to the last segment, so this makes 40 segments, and one request for
  // each would reach the limit of 40 below.
  stage_.addPatternFile("big.bin", 40 * kMiB + 77, 3);
  auto download = downloader("big.bin");
  ASSERT_EQ(download->downloadInit("Download"), EC_SUCCESS);
  runToEnd(*download);
  EXPECT_EQ(fileMd5Hex(path("big.bin")), stage_.fileMd5("big.bin"));
  const std::size_t gets = getsTo("big.bin");
  EXPECT_LT(gets, 40u);  // far fewer requests than segments
  // The engine's own counter has to agree with the GETs the stage saw, so HEAD requests must stay
  // out of it.
  EXPECT_EQ(download->currentInfo().requestTimes, static_cast<std::int32_t>(gets));
  EXPECT_THAT(testing_support::readFile(path("big.bin.xml")), Not(::testing::HasSubstr("<TaskStatus>2</TaskStatus>")));
}

// A task-info file as the engine with one request per segment left it when it was killed:
// segments dispatched, tried one byte short, untouched and finished.
TEST_F(Downloader, ResumesTheTaskInfoFileOfThePreviousEngine) {
  // This is 5 MiB plus 1119 bytes: five segments, the last running from 4 MiB to the end of the
  // file.
  constexpr std::int64_t kLength = 5243999;
  stage_.addPatternFile("old.bin", kLength, 12);
  std::string saved = testing_support::readFile(std::filesystem::path(DOWNLOAD_FIXTURES_DIR) / "previous_engine.xml");
  for (const auto& [mark, value] : {std::pair<std::string, std::string>{"@URL@", url("old.bin")},
                                    std::pair<std::string, std::string>{"@LOCAL@", path("old.bin")}}) {
    // The search restarts at the beginning after each replacement, so it ends only because neither
    // value contains its own mark.
    for (auto at = saved.find(mark); at != std::string::npos; at = saved.find(mark)) saved.replace(at, mark.size(), value);
  }
  testing_support::writeFile(path("old.bin.xml"), saved);
  // What the saved positions count as written, and zeros in between.
  std::string partial(kLength, '\0');
  // Each pair is half open: the second number is the first byte not written. Segment 1 is absent
  // and stays zero, and segment 3 lacks its last two bytes, which explains the request for
  // 4194302-4194303 below.
  const std::pair<std::int64_t, std::int64_t> written[] = {
      {0, 300000}, {2 * kMiB, 3 * kMiB}, {3 * kMiB, 4 * kMiB - 2}, {4 * kMiB, kLength}};
  for (const auto& [from, to] : written) {
    stage::fillPattern(12, static_cast<std::uint64_t>(from),
                       std::span<char>(partial.data() + from, static_cast<std::size_t>(to - from)));
  }
  testing_support::writeFile(path("old.bin"), partial);

  LogCapture log;
  auto download = downloader("old.bin");
  ASSERT_EQ(download->downloadInit("Download"), EC_SUCCESS);
  // A fresh download would also give the right MD5, so this line and the ranges below are what
  // show that the saved list was used.
  EXPECT_THAT(log.messages(), Contains(" Load tasks from file success!"));
  runToEnd(*download);
  EXPECT_EQ(fileMd5Hex(path("old.bin")), stage_.fileMd5("old.bin"));
  // Workers send requests in parallel, so the ranges are compared without regard to order. The
  // closing KiB starts at 5243999 - 1024 = 5242975.
  std::vector<std::string> ranges;
  for (const auto& request : stage_.requestsTo("/old.bin")) {
    if (request.method == "GET") ranges.push_back(request.header("Range"));
  }
  // The partial segments continue where they stopped; the finished ones are not fetched. The
  // first and the last KiB counted are fetched first, to compare them with the disk.
  EXPECT_THAT(ranges, ::testing::UnorderedElementsAre("bytes=0-1023", "bytes=5242975-5243998", "bytes=300000-1048575",
                                                      "bytes=1048576-2097151", "bytes=4194302-4194303"));
}

TEST_F(Downloader, ACompleteListIsNotDownloadedAgain) {
  stage_.addPatternFile("f.bin", 3 * kMiB, 5);
  auto first = downloader("f.bin");
  ASSERT_EQ(first->downloadInit("Download"), EC_SUCCESS);
  runToEnd(*first);
  // The first object is destroyed before another one takes over the same two files, and its
  // requests are cleared so that only the second run is counted.
  first.reset();
  stage_.clearRequests();

  auto second = downloader("f.bin");
  ASSERT_EQ(second->downloadInit("Download"), EC_SUCCESS);
  runToEnd(*second);
  // runToEnd did call startDownload, but started() stays false when there is no segment to hand
  // out. The state must still reach DOWNLOAD_STOP, or runToEnd would not return.
  EXPECT_FALSE(second->started());
  // Only both ends are compared with the server's, a KiB each.
  EXPECT_EQ(getsTo("f.bin"), 2u);
  EXPECT_EQ(stage_.fileMd5("f.bin"), fileMd5Hex(path("f.bin")));
}

TEST_F(Downloader, AStopWaitsForTheRequestsSavesAndResumesLater) {
  stage_.addPatternFile("slow.bin", 4 * kMiB, 9);
  // Slower than a segment per request time limit: each request ends part way.
  stage::Faults slow;
  // At 256 KiB/s a request moves about 512 KiB in its two seconds, half of a 1 MiB segment.
  slow.throttleBytesPerSecond = 256 * 1024;
  stage_.setFaults("/slow.bin", slow);
  timings_.requestTimeout = std::chrono::milliseconds(2000);
  LogCapture log;
  {
    auto download = downloader("slow.bin");
    ASSERT_EQ(download->downloadInit("Download"), EC_SUCCESS);
    download->startDownload();
    ASSERT_TRUE(stage_.waitForRequests("/slow.bin", 5, std::chrono::seconds(5)));  // HEAD and four GETs
    // The pause lets some bytes of each segment arrive, so that the stop finds partial progress to
    // save.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    download->stopDownload();
    download->waitForController();
  }
  EXPECT_THAT(log.messages(), Contains(" Stopping Download,Mission Failed"));
  const std::string saved = testing_support::readFile(path("slow.bin.xml"));
  // No segment had time to complete before the stop, so the status that a finished segment leaves
  // must not appear.
  EXPECT_THAT(saved, Not(::testing::HasSubstr("<TaskStatus>1</TaskStatus>")));

  stage_.clearFaults("/slow.bin");
  stage_.clearRequests();
  auto resumed = downloader("slow.bin");
  ASSERT_EQ(resumed->downloadInit("Download"), EC_SUCCESS);
  EXPECT_THAT(log.messages(), Contains(" Load tasks from file success!"));
  runToEnd(*resumed);
  EXPECT_EQ(fileMd5Hex(path("slow.bin")), stage_.fileMd5("slow.bin"));
  std::size_t resumedMidSegment = 0;
  for (const auto& request : stage_.requestsTo("/slow.bin")) {
    const std::string range = request.header("Range");
    if (request.method != "GET") continue;
    // The number starts after the six characters of "bytes=", and stoll stops at the dash. The
    // method check has to come first, because substr(6) throws on a header shorter than that.
    const std::int64_t from = std::stoll(range.substr(6));
    resumedMidSegment += from % kMiB != 0;
  }
  EXPECT_GT(resumedMidSegment, 0u);  // the second run continued the segments, it did not restart them
}

TEST_F(Downloader, AStopBeforeTheStartHandsNothingOut) {
  stage_.addPatternFile("f.bin", 2 * kMiB);
  auto download = downloader("f.bin");
  ASSERT_EQ(download->downloadInit("Download"), EC_SUCCESS);
  // downloadInit has already probed the length, but startDownload is never called.
  // waitForController must return all the same.
  download->stopDownload();
  download->waitForController();
  EXPECT_FALSE(download->started());
  EXPECT_EQ(getsTo("f.bin"), 0u);
}

TEST_F(Downloader, ReportsWhyItCannotStart) {
  stage_.addPatternFile("f.bin", 10);
  LogCapture log;
  CDownloader noFolder(url("f.bin"), path("missing/f.bin"), path("missing/f.bin.xml"), 10, events_, timings_);
  EXPECT_EQ(noFolder.downloadInit("Download"), EC_OPEN_FILE_FAIL);
  // Here the folder exists and the length probe fails instead, since nothing is expected to listen
  // on port 1.
  CDownloader noLength("http://127.0.0.1:1/f.bin", path("f.bin"), path("f.bin.xml"), 10, events_, timings_);
  EXPECT_EQ(noLength.downloadInit("Download"), EC_NO_CONTENT_LENGTH);
  EXPECT_THAT(log.messages(), Contains(" [Error]: error to loadDownloadTask"));
}

TEST_F(Downloader, PercentTruncatesToTwoDecimals) {
  stage_.addPatternFile("f.bin", 3);
  auto download = downloader("f.bin", 1);
  ASSERT_EQ(download->downloadInit(""), EC_SUCCESS);
  // totalTime counts whole milliseconds, so without this wait it could still be 0 at the last
  // check.
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  download->updateDownloadInfo();
  EXPECT_DOUBLE_EQ(download->currentInfo().percent, 33.33);  // 1 of 3
  EXPECT_GT(download->currentInfo().totalTime, 0);
}

}  // namespace
}  // namespace download_test

namespace download_test {
namespace {

// The share of the file a saved task-info text counts as downloaded, in percent.
double savedPercent(const std::string& text) {
  tinyxml2::XMLDocument document;
  // Text that does not parse gives -1, which fails the caller's lower bound. Beyond that, the
  // elements read below must be present, as their pointers are not tested.
  if (document.Parse(text.c_str()) != tinyxml2::XML_SUCCESS || document.RootElement() == nullptr) return -1;
  const tinyxml2::XMLElement* root = document.RootElement();
  const double length = static_cast<double>(root->FirstChildElement("ContentLength")->Int64Text());
  std::int64_t done = 0;
  for (auto* task = root->FirstChildElement("Task"); task; task = task->NextSiblingElement("Task")) {
    // The added one makes an untouched segment count as one byte. Twenty of them in 20 MiB come to
    // about 0.0001 percent, so even a save made before any data arrived lies above zero.
    done += task->FirstChildElement("DownloadedPos")->Int64Text() - task->FirstChildElement("StartPos")->Int64Text() + 1;
  }
  return done / length * 100;
}

TEST_F(Downloader, SavesTheProgressAtFirstSightAndAtEveryFurtherTenthWhileRunning) {
  // The workers write in batches, so the progress moves in steps: on this file each step is
  // a small share of the margin below.
  stage_.addPatternFile("f.bin", 20 * kMiB, 9);
  stage::Faults paced;
  paced.throttleBytesPerSecond = 1024 * 1024;  // about two seconds in all
  stage_.setFaults("/f.bin", paced);
  auto download = downloader("f.bin");
  ASSERT_EQ(download->downloadInit("Download"), EC_SUCCESS);
  std::vector<std::string> saves;
  const auto look = [&] {
    const std::string text = testing_support::readFile(path("f.bin.xml"));
    // Polling reads the same save many times, so a text is kept only when it differs from the last
    // one kept. An empty read is not taken for a save.
    if (!text.empty() && (saves.empty() || saves.back() != text)) saves.push_back(text);
  };
  download->startDownload();
  while (download->state() != DOWNLOAD_STOP) {
    look();
    // With ten workers a tenth of the file takes around 200 ms, so a look every millisecond should
    // not miss a save.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  look();
  download->waitForController();
  // One save at first sight and one at each tenth from 10 to 90 percent make ten. Each must fall
  // within five points above its tenth: saves[3], for example, between 30 and 35 percent.
  ASSERT_EQ(saves.size(), 10u);
  for (std::size_t i = 0; i < saves.size(); ++i) {
    const double percent = savedPercent(saves[i]);
    EXPECT_GT(percent, 10.0 * static_cast<double>(i)) << i;
    EXPECT_LT(percent, 10.0 * static_cast<double>(i) + 5) << i;
  }
}

}  // namespace
}  // namespace download_test
