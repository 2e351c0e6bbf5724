// How many bytes a transfer's socket gathers before its worker wakes, fed with arrivals at
// chosen rates: the mark follows the rate, falls before the response's end and after a
// silence, and is only ever set on a socket the transfer reads.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "download/libcurl_tool.h"
#include "download/receive_pacer.h"

namespace {

using Clock = ReceivePacer::Clock;
using std::chrono::milliseconds;

constexpr std::intptr_t kSocket = 7;
constexpr std::int64_t kFarEnd = std::int64_t{1} << 40;

struct Recorder {
  std::vector<std::pair<std::intptr_t, int>> marks;
  bool accepts = true;
  ReceivePacer pacer(std::int64_t responseEnd) {
    return ReceivePacer(
        [this](std::intptr_t socket, int bytes) {
          marks.emplace_back(socket, bytes);
          return accepts;
        },
        responseEnd);
  }
  // A pacer already reading kSocket.
  ReceivePacer pacerOnSocket(std::int64_t responseEnd) {
    ReceivePacer onSocket = pacer(responseEnd);
    onSocket.useSocket(kSocket);
    return onSocket;
  }
};

// Pieces of `piece` bytes every `every` for `span`, from file offset 0; returns the time
// and position after the last one.
std::pair<Clock::time_point, std::int64_t> feed(ReceivePacer& pacer, Clock::time_point start, std::size_t piece,
                                                milliseconds every, milliseconds span, std::int64_t from = 0) {
  Clock::time_point now = start;
  std::int64_t position = from;
  for (auto at = milliseconds(0); at < span; at += every) {
    now = start + at;
    position += static_cast<std::int64_t>(piece);
    pacer.afterBody(now, piece, position);
  }
  return {now, position};
}

// 16 KiB every 2 ms (8 MB/s) for `span`: enough for the mark to reach its ceiling.
std::pair<Clock::time_point, std::int64_t> feedFast(ReceivePacer& pacer, milliseconds span,
                                                    Clock::time_point start = Clock::now(), std::int64_t from = 0) {
  return feed(pacer, start, 16384, milliseconds(2), span, from);
}

TEST(ReceivePacer, TheMarkIsAboutFortyMillisecondsOfTheRateSeenAndNoMoreThanItsCeiling) {
  struct Case {
    const char* name;
    std::size_t piece;
    milliseconds every;
    int least;
    int most;
  };
  const Case cases[] = {
      {"a user's line shared by ten: 1.25 MB/s", 16384, milliseconds(13), 45000, 60000},
      {"a far server's connection: 8 MB/s", 16384, milliseconds(2), 120000, ReceivePacer::kMostMark},
      {"a near server: 260 MB/s", 262144, milliseconds(1), ReceivePacer::kMostMark, ReceivePacer::kMostMark},
      {"a trickle: 10 KB/s", 1000, milliseconds(100), 1, 1000},
  };
  for (const Case& c : cases) {
    Recorder recorder;
    ReceivePacer pacer = recorder.pacerOnSocket(kFarEnd);
    feed(pacer, Clock::now(), c.piece, c.every, milliseconds(500));
    EXPECT_GE(pacer.mark(), c.least) << c.name;
    EXPECT_LE(pacer.mark(), c.most) << c.name;
    for (const auto& [socket, bytes] : recorder.marks) EXPECT_EQ(socket, kSocket) << c.name;
  }
}

TEST(ReceivePacer, TheMarkNeverWaitsForTheResponsesLastBytes) {
  Recorder recorder;
  const std::int64_t end = 4 << 20;
  ReceivePacer pacer = recorder.pacerOnSocket(end);
  auto [now, position] = feedFast(pacer, milliseconds(200));
  ASSERT_EQ(pacer.mark(), ReceivePacer::kMostMark);
  // Closer to the end than a mark and the slack: the mark asks for what is left, minus the slack.
  position = end - ReceivePacer::kTailSlack - 50000;
  pacer.afterBody(now, 16384, position);
  EXPECT_EQ(pacer.mark(), 50000);
  // Within the slack, and at the end itself: one byte, so the pooled connection is as it came.
  pacer.afterBody(now, 16384, end - 1000);
  EXPECT_EQ(pacer.mark(), 1);
  pacer.afterBody(now, 1000, end);
  EXPECT_EQ(pacer.mark(), 1);
  EXPECT_EQ(recorder.marks.back(), std::make_pair(kSocket, 1));
}

TEST(ReceivePacer, AMarkThatWouldMoveLittleStillFallsToWhatTheResponseOwes) {
  // At the ceiling, 130 KiB before the end: the cap (98 KiB) is within a quarter of the
  // mark, yet the mark must not stay at 128 KiB, which a TLS record partly read by the
  // TLS library would leave the socket short of.
  Recorder recorder;
  const std::int64_t end = 4 << 20;
  ReceivePacer pacer = recorder.pacerOnSocket(end);
  auto [now, position] = feedFast(pacer, milliseconds(200));
  ASSERT_EQ(pacer.mark(), ReceivePacer::kMostMark);
  const std::int64_t owed = 130 * 1024;
  pacer.afterBody(now, 16384, end - owed);
  EXPECT_LE(pacer.mark(), owed - ReceivePacer::kTailSlack);
}

TEST(ReceivePacer, ASilenceBringsTheMarkBackToOneByteAndTheRateIsMeasuredAfresh) {
  Recorder recorder;
  ReceivePacer pacer = recorder.pacerOnSocket(kFarEnd);
  auto [now, position] = feedFast(pacer, milliseconds(300));
  ASSERT_GT(pacer.mark(), 1);
  pacer.whileWaiting(now + milliseconds(50));  // a pause within the interval: nothing changes
  EXPECT_GT(pacer.mark(), 1);
  pacer.whileWaiting(now + milliseconds(1000));
  EXPECT_EQ(pacer.mark(), 1);
  // The next bytes alone do not raise it again: a new window of the rate has to pass.
  pacer.afterBody(now + milliseconds(1010), 16384, position + 16384);
  EXPECT_EQ(pacer.mark(), 1);
}

TEST(ReceivePacer, MarksGoOnlyToAKnownSocketAndStopWhenTheSystemRefusesThem) {
  {
    Recorder recorder;
    ReceivePacer pacer = recorder.pacer(kFarEnd);
    feedFast(pacer, milliseconds(300));
    EXPECT_TRUE(recorder.marks.empty()) << "no socket known yet";
    EXPECT_EQ(pacer.mark(), 1);
  }
  {
    Recorder recorder;
    recorder.accepts = false;
    ReceivePacer pacer = recorder.pacerOnSocket(kFarEnd);
    feedFast(pacer, milliseconds(300));
    EXPECT_EQ(recorder.marks.size(), 1u) << "one refusal, then no more tries";
    EXPECT_FALSE(pacer.usable());
    EXPECT_EQ(pacer.mark(), 1);
  }
  {
    // A redirect's new connection starts at the system's one byte and gets its own mark.
    Recorder recorder;
    ReceivePacer pacer = recorder.pacerOnSocket(kFarEnd);
    auto [now, position] = feedFast(pacer, milliseconds(300));
    pacer.useSocket(kSocket + 1);
    EXPECT_EQ(pacer.mark(), 1);
    feedFast(pacer, milliseconds(300), now, position);
    EXPECT_EQ(recorder.marks.back().first, kSocket + 1);
    EXPECT_GT(pacer.mark(), 1);
  }
}

// A 206 whose Content-Range names a whole MiB but whose body holds 200,000 bytes, kept
// alive: the mark follows what the body can still deliver, never the range.
TEST(ReceivePacer, AnAnswersBodyLengthBoundsTheMarkWhateverItsRangeNames) {
  constexpr std::int64_t kBody = 200000;
  Recorder recorder;
  ReceivePacer pacer = recorder.pacerOnSocket(kFarEnd);
  ExpectedRange expected{0, 8 << 20};
  expected.pacer = &pacer;
  for (std::string line : {"HTTP/1.1 206 Partial Content\r\n", "Content-Range: bytes 0-1048575/8388608\r\n",
                           "Content-Length: 200000\r\n", "\r\n"}) {
    ASSERT_EQ(CLibcurlTool::HeaderCallback(line.data(), 1, line.size(), &expected), line.size()) << line;
  }
  // About 10 MB/s for 150 ms: a mark of the rate alone would be the ceiling.
  const auto [now, position] = feed(pacer, Clock::now(), 1000, milliseconds(1), milliseconds(150));
  ASSERT_LT(position, kBody);
  EXPECT_LE(pacer.mark(), kBody - position);
}

// Numbers near the largest there is (a hostile host) in the Content-Length or at the
// range's end of an answer that starts part-way: no end is counted from them, and the
// other end named still holds.
TEST(ReceivePacer, AnAbsurdEndNamedLeavesTheOtherOne) {
  constexpr std::int64_t kFrom = 1 << 20;
  const struct {
    const char* range;
    const char* length;
    std::int64_t end;
  } cases[] = {
      {"Content-Range: bytes 1048576-2097151/8388608\r\n", "Content-Length: 9223372036854775807\r\n", 2 * kFrom},
      {"Content-Range: bytes 1048576-9223372036854775807/8388608\r\n", "Content-Length: 1048576\r\n", 2 * kFrom},
  };
  for (const auto& c : cases) {
    Recorder recorder;
    ReceivePacer pacer = recorder.pacerOnSocket(kFarEnd);
    ExpectedRange expected{kFrom, 8 << 20};
    expected.pacer = &pacer;
    for (std::string line : {std::string("HTTP/1.1 206 Partial Content\r\n"), std::string(c.range),
                             std::string(c.length), std::string("\r\n")}) {
      ASSERT_EQ(CLibcurlTool::HeaderCallback(line.data(), 1, line.size(), &expected), line.size()) << line;
    }
    const auto [now, position] = feed(pacer, Clock::now(), 1000, milliseconds(1), milliseconds(150), kFrom);
    EXPECT_LE(pacer.mark(), c.end - position) << c.range << c.length;
  }
}

}  // namespace
