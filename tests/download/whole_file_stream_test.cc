// The whole-file stream against servers that misbehave while ranges are ignored.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <future>
#include <random>

#include "download/download_impl.h"
#include "download_stage_fixture.h"
#include "support/log_capture.h"
#include "support/scripted_http_server.h"

namespace download_test {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;

// The i / 251 term keeps the bytes from simply repeating every 256: with seed 7, byte 0 is 0 and
// byte 256 is (1792 + 1) & 0xff = 1. A repeat can only span a multiple of 251 bytes, so data
// misplaced by 1 MiB does not match.
std::string patternFile(std::int64_t length, int seed) {
  std::string file(static_cast<std::size_t>(length), '\0');
  for (std::int64_t i = 0; i < length; ++i) file[i] = static_cast<char>((i * seed + i / 251) & 0xff);
  return file;
}

struct RangeAsked {
  bool present = false;
  std::int64_t first = 0;
  std::int64_t last = 0;
};

RangeAsked rangeOf(const std::string& head) {
  RangeAsked range;
  if (const std::size_t at = head.find("Range: bytes="); at != std::string::npos) {
    // Both ends must parse: "bytes=5-" fills first but leaves present false.
    range.present = std::sscanf(head.c_str() + at, "Range: bytes=%ld-%ld", &range.first, &range.last) == 2;
  }
  return range;
}

// Callers append the body themselves, and may append less than the length promised here to imitate
// a broken connection.
std::string head200(std::int64_t length) {
  return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n";
}

// The end is clamped to the last byte, so a 10-byte file asked for 4-10 answers 4-9/10 with 6
// bytes. range.first must not lie past the file's size, or substr throws.
std::string partial(const std::string& file, RangeAsked range) {
  const std::int64_t length = static_cast<std::int64_t>(file.size());
  const std::int64_t last = std::min(range.last, length - 1);
  return "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " + std::to_string(range.first) + "-" +
         std::to_string(last) + "/" + std::to_string(length) + "\r\nContent-Length: " +
         std::to_string(last - range.first + 1) + "\r\n\r\n" +
         file.substr(static_cast<std::size_t>(range.first), static_cast<std::size_t>(last - range.first + 1));
}

class WholeFileStream : public DownloadStageTest {
 protected:
  // Each call builds a new driver, so a test that changes timings_ does so before calling. The
  // tests take 1 as success.
  int download(testing_support::ScriptedHttpServer& server, const std::string& local) {
    CDownLoadImpl driver(events_, timings_);
    return driver.SuperDownloadFile(server.url("/setup.exe"), local, "");
  }
};

TEST_F(WholeFileStream, AServerThatHonoursRangesOnlySometimes) {
  const std::int64_t length = 4 * kMiB + 17;
  const std::string file = patternFile(length, 7);
  std::atomic<int> answered{0};
  testing_support::ScriptedHttpServer server([&](const std::string& head) {
    if (head.rfind("HEAD ", 0) == 0) return head200(length);
    const RangeAsked range = rangeOf(head);
    // The && counts ranged requests only: the first gets the whole file, the second its range, the
    // third the whole file again.
    if (range.present && answered++ % 2 == 1) return partial(file, range);
    return head200(length) + file;
  });
  EXPECT_EQ(download(server, path("a.exe")), 1);
  EXPECT_TRUE(testing_support::readFile(path("a.exe")) == file);
}

TEST_F(WholeFileStream, AWholeFileOfAnotherLengthIsNeverWritten) {
  const std::int64_t length = 4 * kMiB + 17;
  const std::string file = patternFile(length, 7);
  // One length too long and one too short, 4198417 and 4190225 against the announced 4194321.
  for (const std::int64_t other : {length + 4096, length - 4096}) {
    const std::string another = patternFile(other, 13);
    testing_support::ScriptedHttpServer server([&](const std::string& head) {
      if (head.rfind("HEAD ", 0) == 0) return head200(length);
      const RangeAsked range = rangeOf(head);
      // A 200 is acceptable only for a range starting at 0, so the wrong length is sent there,
      // where nothing but Content-Length gives it away.
      if (range.present && range.first == 0) return head200(other) + another;
      return partial(file, range);
    });
    LogCapture log;
    // The length in the name gives each pass its own output file.
    EXPECT_NE(download(server, path("b" + std::to_string(other) + ".exe")), 1) << other;
    EXPECT_THAT(log.messages(), Contains(HasSubstr(" HeaderCallback error1: " + std::to_string(length) +
                                                   " != Content-Length: " + std::to_string(other))))
        << other;
  }
}

TEST_F(WholeFileStream, AStreamCutAtRandomPointsEndsWhole) {
  const std::int64_t length = 3 * kMiB + 5;
  const std::string file = patternFile(length, 11);
  std::mt19937 random(7);
  // Several streams in a row may bring nothing new, so the stall limit must outlast such a run.
  timings_.stallLimit = std::chrono::milliseconds(5000);
  std::int64_t furthest = 0;
  testing_support::ScriptedHttpServer server([&](const std::string& head) {
    if (head.rfind("HEAD ", 0) == 0) return head200(length);
    // Each answer breaks off somewhere around the furthest point reached so far.
    std::uniform_int_distribution<std::int64_t> cut(std::max<std::int64_t>(1, furthest - 256 * 1024),
                                                    furthest + 512 * 1024);
    // With furthest at 1 MiB the cut falls between 786432 and 1572864, so about a third of the
    // streams add nothing. The cap at length lets a late one arrive complete.
    const std::int64_t at = std::min(length, cut(random));
    furthest = std::max(furthest, at);
    // Content-Length still names the full size, so a cut shows as an incomplete transfer, not as a
    // shorter file.
    return head200(length) + file.substr(0, static_cast<std::size_t>(at));
  });
  EXPECT_EQ(download(server, path("c.exe")), 1);
  EXPECT_TRUE(testing_support::readFile(path("c.exe")) == file);
}

// A stream cut at the same point every time (a connection's time or size limit), before it
// reaches a byte the segments lack, gains nothing: the download ends as stalled instead of
// re-reading the same bytes for ever.
TEST_F(WholeFileStream, AStreamCutBeforeItsNewBytesEveryTimeEndsAsStalled) {
  const std::int64_t length = 3 * kMiB + 5;
  const std::string file = patternFile(length, 13);
  testing_support::ScriptedHttpServer server([&](const std::string& head) {
    if (head.rfind("HEAD ", 0) == 0) return head200(length);
    return head200(length) + file.substr(0, static_cast<std::size_t>(kMiB + 100));
  });
  // Declared before the future, whose destructor waits for the task, so the flag and the driver
  // outlive the thread using them.
  std::atomic<bool> stop{false};
  CDownLoadImpl driver(events_, timings_);
  driver.setStopFlag(&stop);
  // Without launch::async the call could be deferred, and wait_for would then never report ready.
  auto result = std::async(std::launch::async,
                           [&] { return driver.SuperDownloadFile(server.url("/setup.exe"), path("c.exe"), ""); });
  // It ends a stall limit (1.5 s) after a few streams; a minute is the margin for a loaded
  // machine, after which the test stops it.
  if (result.wait_for(std::chrono::seconds(60)) != std::future_status::ready) stop = true;
  EXPECT_EQ(result.get(), -3);
}

}  // namespace
}  // namespace download_test
