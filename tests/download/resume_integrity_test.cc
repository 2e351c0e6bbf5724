// What a resume may trust: the partial file is sized from the start so any stop leaves it
// resumable, its bytes are compared with the server's before they are resumed, a file that
// changed on the server starts over (between runs and while a run streams), and a
// whole-file stream resumes across attempts even when re-reading what it has is slow.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <future>

#include "download/download_impl.h"
#include "download_stage_fixture.h"
#include "stage/body_source.h"
#include "support/log_capture.h"
#include "support/scripted_http_server.h"

namespace download_test {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;

// Raises the stop flag once the download has counted `after` bytes, and can run a step there.
class StopAfter : public DownloadProgressReceiver {
 public:
  explicit StopAfter(std::int64_t after) : after_(after) {}
  void OnDownloadProgress(std::int64_t done, std::int64_t) override {
    if (done < after_ || stop.load()) return;
    if (onReached) onReached();
    if (stopThere) stop = true;
  }
  std::atomic<bool> stop{false};
  bool stopThere = true;
  std::function<void()> onReached;

 private:
  std::int64_t after_;
};

class ResumeIntegrity : public DownloadStageTest {
 protected:
  int download(const std::string& name, DownloadProgressReceiver* progress = nullptr,
               const std::atomic<bool>* stop = nullptr) {
    CDownLoadImpl driver(events_, timings_);
    driver.setProgressReceiver(progress);
    driver.setStopFlag(stop);
    return driver.SuperDownloadFile(url(name), path(name), "");
  }
  // A first run stopped once it counted `after` bytes (its files stay).
  void stopPartWay(const std::string& name, std::int64_t after) {
    StopAfter stopper(after);
    ASSERT_EQ(download(name, &stopper, &stopper.stop), -1);
  }
  // The next run resumes the saved segments and ends with the server's file.
  void expectResumed(const std::string& name) {
    LogCapture log;
    EXPECT_EQ(download(name), 1);
    EXPECT_THAT(log.messages(), Contains(" Load tasks from file success!"));
    EXPECT_EQ(fileMd5Hex(path(name)), stage_.fileMd5(name));
  }
  std::int64_t sizeOf(const std::string& name) const {
    return static_cast<std::int64_t>(std::filesystem::file_size(path(name)));
  }
  void throttle(const std::string& name, std::uint64_t bytesPerSecond, bool ignoreRange = false,
                bool noValidators = false) {
    stage::Faults faults;
    faults.throttleBytesPerSecond = bytesPerSecond;
    faults.ignoreRange = ignoreRange;
    faults.omitValidators = noValidators;
    stage_.setFaults("/" + name, faults);
  }
};

// A stop at any moment leaves a file of the server's length, which the next run resumes
// instead of deleting it because of its size.
TEST_F(ResumeIntegrity, APartialFileHasTheServersLengthAndIsResumed) {
  const std::int64_t length = 6 * kMiB + 333;
  stage_.addPatternFile("setup.exe", length, 41);
  throttle("setup.exe", 256 * 1024);
  stopPartWay("setup.exe", kMiB);
  EXPECT_EQ(sizeOf("setup.exe"), length);

  stage_.clearFaults("/setup.exe");
  expectResumed("setup.exe");
}

// The file changed on the server between two runs, with or without a validator to tell: the
// resume compares validators, else the bytes at both ends of what it counts, and starts over
// instead of stitching two versions together.
TEST_F(ResumeIntegrity, AFileChangedBetweenRunsStartsOver) {
  const struct {
    const char* what;
    bool validators;
    const char* logged;
  } cases[] = {
      {"with validators", true, " The file changed on the server: "},
      {"without validators", false, " The saved bytes differ from the file on the server: the download starts over"},
  };
  for (const auto& c : cases) {
    const std::string name = std::string(c.validators ? "v" : "n") + ".exe";
    const std::int64_t length = 5 * kMiB + 77;
    stage_.addPatternFile(name, length, 50);
    throttle(name, 256 * 1024, false, !c.validators);
    stopPartWay(name, 2 * kMiB);
    stage_.addPatternFile(name, length, 51);  // the same length, other bytes
    throttle(name, 0, false, !c.validators);
    LogCapture log;
    EXPECT_EQ(download(name), 1) << c.what;
    EXPECT_THAT(log.messages(), Contains(HasSubstr(c.logged))) << c.what;
    EXPECT_EQ(fileMd5Hex(path(name)), stage_.fileMd5(name)) << c.what;
  }
}

// A file replaced on the server while the download streams: the answers in flight are cut,
// the requests that follow carry If-Range, the server answers with the whole new file, and
// the download starts over.
TEST_F(ResumeIntegrity, AFileChangedWhileStreamingStartsOver) {
  const std::int64_t length = 6 * kMiB + 5;
  stage_.addPatternFile("setup.exe", length, 60);
  throttle("setup.exe", 512 * 1024);
  StopAfter changer(2 * kMiB);
  changer.stopThere = false;
  changer.onReached = [&] {
    if (changer.stop.exchange(true)) return;  // once
    stage_.addPatternFile("setup.exe", length, 61);
    const std::size_t before = stage_.requestsTo("/setup.exe").size();
    stage::Faults cut;
    cut.dropAfterBytes = 0;
    stage_.setFaults("/setup.exe", cut);
    EXPECT_TRUE(stage_.waitForRequests("/setup.exe", before + 2, std::chrono::seconds(20)));
    stage_.clearFaults("/setup.exe");
  };
  LogCapture log;
  CDownLoadImpl driver(events_, timings_);
  driver.setProgressReceiver(&changer);
  ASSERT_EQ(driver.SuperDownloadFile(url("setup.exe"), path("setup.exe"), ""), 1);
  EXPECT_THAT(log.messages(), Contains(" The download starts over: the file on the server changed"));
  EXPECT_EQ(fileMd5Hex(path("setup.exe")), stage_.fileMd5("setup.exe"));
  bool sentIfRange = false;
  for (const auto& request : stage_.requestsTo("/setup.exe")) sentIfRange |= !request.header("If-Range").empty();
  EXPECT_TRUE(sentIfRange);
}

// A file that has the right length but other bytes than its task-info file counts (zeros,
// as a power cut can leave them) is fetched again, never passed as complete.
TEST_F(ResumeIntegrity, AFileOfZerosIsNotResumedAsComplete) {
  const std::int64_t length = 3 * kMiB + 9;
  stage_.addPatternFile("setup.exe", length, 70);
  ASSERT_EQ(download("setup.exe"), 1);
  std::filesystem::resize_file(path("setup.exe"), 0);
  std::filesystem::resize_file(path("setup.exe"), static_cast<std::uintmax_t>(length));
  LogCapture log;
  EXPECT_EQ(download("setup.exe"), 1);
  EXPECT_EQ(fileMd5Hex(path("setup.exe")), stage_.fileMd5("setup.exe"));
}

// A server that ignores ranges: a stream stopped part-way resumes on the next attempt, and
// re-reading what the segments hold counts for the watchdog even when it takes longer than
// the stall limit.
TEST_F(ResumeIntegrity, AWholeFileStreamResumesAcrossAttemptsWhenReReadingIsSlow) {
  const std::int64_t length = 3 * kMiB + 21;
  stage_.addPatternFile("setup.exe", length, 80);
  throttle("setup.exe", 1024 * 1024, true);
  stopPartWay("setup.exe", 2 * kMiB);
  EXPECT_EQ(sizeOf("setup.exe"), length);

  // Re-reading 2 MiB at 512 KiB/s takes four seconds, far past the 1.5 s stall limit.
  throttle("setup.exe", 512 * 1024, true);
  expectResumed("setup.exe");
}

// The length probe of a resume meets one passing error (a 503): it is asked again, as a
// new download's probe is, and the counted bytes are resumed instead of thrown away.
TEST_F(ResumeIntegrity, APassingProbeErrorKeepsTheCountedBytes) {
  const std::int64_t length = 5 * kMiB + 3;
  stage_.addPatternFile("setup.exe", length, 90);
  throttle("setup.exe", 256 * 1024);
  stopPartWay("setup.exe", 2 * kMiB);
  // The first ten requests of the next run are its probe and the nine workers' warm-ups.
  // The probe's five tries, a second apart, get past them unless the warm-ups start over
  // four seconds late.
  stage::Faults busy;
  busy.status = 503;
  busy.times = 10;
  stage_.setFaults("/setup.exe", busy);
  timings_.probeRetryPause = std::chrono::milliseconds(1000);
  expectResumed("setup.exe");
}

// Two hosts behind one name, each with its own version tag (one file deployed at two
// times): every few requests show "another" file. The download starts over a few times,
// then ends saying why, instead of starting over for ever.
TEST_F(ResumeIntegrity, AFileThatKeepsChangingEndsTheDownload) {
  const std::int64_t length = 3 * kMiB + 7;
  const std::string file(static_cast<std::size_t>(length), 'w');
  int answered = 0;
  testing_support::ScriptedHttpServer server([&](const std::string& head) {
    const std::string etag = (answered++ / 3) % 2 == 0 ? "\"a\"" : "\"b\"";
    const std::string whole = "HTTP/1.1 200 OK\r\nETag: " + etag + "\r\nContent-Length: " + std::to_string(length) +
                              "\r\n\r\n";
    if (head.rfind("HEAD ", 0) == 0) return whole;
    long first = 0;
    long last = 0;
    const std::size_t range = head.find("Range: bytes=");
    const bool ranged = range != std::string::npos &&
                        std::sscanf(head.c_str() + range, "Range: bytes=%ld-%ld", &first, &last) == 2;
    if (!ranged || head.find("If-Range: " + etag + "\r\n") == std::string::npos) return whole + file;
    last = std::min<long>(last, length - 1);
    return "HTTP/1.1 206 Partial Content\r\nETag: " + etag + "\r\nContent-Range: bytes " + std::to_string(first) + "-" +
           std::to_string(last) + "/" + std::to_string(length) + "\r\nContent-Length: " +
           std::to_string(last - first + 1) + "\r\n\r\n" + file.substr(first, last - first + 1);
  });
  std::atomic<bool> stop{false};
  LogCapture log;
  CDownLoadImpl driver(events_, timings_);
  driver.setStopFlag(&stop);
  auto result = std::async(std::launch::async,
                           [&] { return driver.SuperDownloadFile(server.url("/setup.exe"), path("k.exe"), ""); });
  // It ends after a few start-overs, in seconds; a minute is the margin for a loaded machine,
  // after which the test stops it.
  const bool endedAlone = result.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
  stop = true;
  EXPECT_TRUE(endedAlone);
  EXPECT_EQ(result.get(), -1);
  EXPECT_THAT(log.messages(), Contains(HasSubstr(" The file keeps changing on the server")));
}

}  // namespace
}  // namespace download_test
