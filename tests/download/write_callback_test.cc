// The body and header callbacks of a ranged transfer, fed directly: how chunks land in
// the output file and move a segment's DownloadedPos.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <string>

#include "support/log_capture.h"
#include "download/libcurl_tool.h"
#include "support/temp_dir.h"

namespace {

constexpr std::int64_t kMiB = 1048576;

class WriteCallback : public ::testing::Test {
 protected:
  WriteCallback() { EXPECT_TRUE(file_.openForUpdate((dir_ / "out.bin").string())); }

  // A segment [start, end] of a file of `length` bytes, written up to `downloaded`.
  void segment(std::int64_t start, std::int64_t end, std::int64_t downloaded, std::int64_t length) {
    task_.TaskId = static_cast<std::int32_t>(start / kMiB + 1);
    task_.StartPos = start;
    task_.EndPos = end;
    task_.DownloadedPos = downloaded;
    task_.ContentLength = length;
    target_.position = downloaded;
  }

  std::size_t deliver(const std::string& bytes) {
    std::string copy = bytes;
    return CLibcurlTool::downloadFunc(copy.data(), 1, copy.size(), &target_);
  }
  // What the transfer does as it ends.
  bool endTransfer() { return CLibcurlTool::writeHeldBytes(target_); }

  std::string fileBytes() { return testing_support::readFile(dir_ / "out.bin"); }

  testing_support::TempDir dir_;
  platform::PositionedFile file_;
  std::mutex mutex_;
  DownloadTask task_;
  TransferTarget target_{&task_, &file_, &mutex_};
};

TEST_F(WriteCallback, ChunksOfASegmentEndWithTheSegmentComplete) {
  segment(0, kMiB - 1, 0, 3 * kMiB);
  const std::string first(kMiB / 2, 'a');
  const std::string second(kMiB / 2, 'b');
  EXPECT_EQ(deliver(first), first.size());
  EXPECT_EQ(task_.DownloadedPos, kMiB / 2);
  EXPECT_EQ(deliver(second), second.size());
  EXPECT_EQ(task_.DownloadedPos, task_.EndPos);
  EXPECT_EQ(fileBytes(), first + second);
}

// libcurl hands the body on in pieces of 16 KiB at most: they reach the file in batches,
// and DownloadedPos never counts a byte the file does not hold yet.
TEST_F(WriteCallback, SmallPiecesAreWrittenInBatchesAndAtTheTransfersEnd) {
  segment(0, kMiB - 1, 0, 3 * kMiB);
  target_.longestHold = std::chrono::hours(1);  // a slow test machine waits as long as it takes
  const std::string piece(16384, 'p');
  for (int k = 0; k < 15; ++k) EXPECT_EQ(deliver(piece), piece.size());
  EXPECT_EQ(task_.DownloadedPos, 0);
  EXPECT_TRUE(fileBytes().empty());
  EXPECT_EQ(deliver(piece), piece.size());  // the sixteenth fills a batch of 256 KiB
  EXPECT_EQ(task_.DownloadedPos, 16 * 16384);
  EXPECT_EQ(deliver("tail"), 4u);
  EXPECT_EQ(task_.DownloadedPos, 16 * 16384);
  EXPECT_TRUE(endTransfer());
  EXPECT_EQ(task_.DownloadedPos, 16 * 16384 + 4);
  std::string expected;
  for (int k = 0; k < 16; ++k) expected += piece;
  EXPECT_EQ(fileBytes(), expected + "tail");
}

TEST_F(WriteCallback, TwoBytesCompleteASegmentOneShortOfItsEnd) {
  segment(kMiB, 2 * kMiB - 1, 2 * kMiB - 2, 3 * kMiB);
  EXPECT_EQ(deliver("xy"), 2u);
  EXPECT_EQ(task_.DownloadedPos, task_.EndPos);
  const std::string bytes = fileBytes();
  ASSERT_EQ(bytes.size(), static_cast<std::size_t>(2 * kMiB));
  EXPECT_EQ(bytes.substr(2 * kMiB - 2), "xy");
}

TEST_F(WriteCallback, ATransferCutJustBeforeTheLastByteDoesNotCountAsComplete) {
  segment(0, kMiB - 1, 0, 3 * kMiB);
  EXPECT_EQ(deliver(std::string(kMiB - 1, 'a')), static_cast<std::size_t>(kMiB - 1));
  // Everything but byte EndPos is written; the segment must be asked for again.
  EXPECT_NE(task_.DownloadedPos, task_.EndPos);
  EXPECT_EQ(task_.DownloadedPos, kMiB - 2);
  // The same transfer still delivers the last byte in place.
  EXPECT_EQ(deliver("z"), 1u);
  EXPECT_EQ(task_.DownloadedPos, task_.EndPos);
  EXPECT_EQ(fileBytes().back(), 'z');
}

TEST_F(WriteCallback, TheLastSegmentEndsAtTheFilesLength) {
  const std::int64_t length = 2621440;
  segment(kMiB, length, kMiB, length);
  EXPECT_EQ(deliver(std::string(length - kMiB, 'c')), static_cast<std::size_t>(length - kMiB));
  EXPECT_EQ(task_.DownloadedPos, length);
  EXPECT_EQ(task_.DownloadedPos, task_.EndPos);
}

TEST_F(WriteCallback, DataPastTheSegmentIsDroppedAndEndsTheTransfer) {
  LogCapture log;
  segment(0, kMiB - 1, kMiB - 4, 3 * kMiB);
  EXPECT_EQ(deliver("12345678"), 4u);  // libcurl ends the transfer with 23
  EXPECT_EQ(task_.DownloadedPos, task_.EndPos);
  EXPECT_EQ(fileBytes().size(), static_cast<std::size_t>(kMiB));
  EXPECT_EQ(log.messages().back(),
            " Thread: 1 Write Error. Task id：1 Download to:1048575 Receive:8 Write:4 Task EndPos:1048575");
}

TEST_F(WriteCallback, AWholeFileAnswerNeverGrowsTheFilePastItsLength) {
  const std::int64_t length = kMiB + 10;
  segment(0, length, 0, length);
  EXPECT_EQ(deliver(std::string(length + 5, 'w')), static_cast<std::size_t>(length));
  EXPECT_EQ(task_.DownloadedPos, task_.EndPos);
  EXPECT_EQ(fileBytes().size(), static_cast<std::size_t>(length));
}

TEST_F(WriteCallback, AFullDiskEndsTheTransferWithoutMovingTheSegment) {
  LogCapture log;
  ASSERT_TRUE(file_.openForUpdate("/dev/full"));
  segment(0, kMiB - 1, 0, 3 * kMiB);
  EXPECT_EQ(deliver("data"), 4u);  // held back, as small pieces are
  EXPECT_FALSE(endTransfer());
  EXPECT_EQ(task_.DownloadedPos, 0);
  EXPECT_EQ(log.messages().back(),
            " Thread: 1 Write Error. Task id：1 Download to:0 Receive:4 Write:0 Task EndPos:1048575");
}

// A disk that fills in the middle of a batch: the segment counts what the file took, and
// the transfer ends there.
TEST_F(WriteCallback, ADiskThatFillsMidBatchCountsWhatItTook) {
  LogCapture log;
  segment(0, kMiB - 1, 0, 3 * kMiB);
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);  // the write fails instead
  rlimit small = saved;
  small.rlim_cur = 100000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const std::size_t taken = deliver(std::string(300000, 'f'));
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previousHandler);
  EXPECT_EQ(taken, 0u);  // libcurl ends the transfer
  EXPECT_EQ(task_.DownloadedPos, 100000);
  EXPECT_EQ(fileBytes(), std::string(100000, 'f'));
  EXPECT_TRUE(endTransfer());  // nothing is held any more
  EXPECT_EQ(task_.DownloadedPos, 100000);
  EXPECT_EQ(log.messages().back(),
            " Thread: 1 Write Error. Task id：1 Download to:100000 Receive:300000 Write:100000 Task EndPos:1048575");
}

TEST_F(WriteCallback, WritesPastTwoGibibytes) {
  const std::int64_t length = 3LL * 1024 * kMiB;
  const std::int64_t start = length - 2 * kMiB;
  segment(start, length, start, length);
  EXPECT_EQ(deliver("far"), 3u);
  EXPECT_TRUE(endTransfer());
  EXPECT_EQ(task_.DownloadedPos, start + 3);
  std::int64_t size = 0;
  ASSERT_TRUE(platform::fileSize((dir_ / "out.bin").string(), size));
  EXPECT_EQ(size, start + 3);
}

TEST(HeaderCallback, ChecksTheAnswerAgainstTheRangeAskedFor) {
  const struct {
    const char* line;
    std::int64_t from;
    bool accepted;
  } cases[] = {
      {"HTTP/1.1 206 Partial Content\r\n", 1048576, true},
      {"Content-Range: bytes 0-1048575/2621440\r\n", 0, true},
      {"Content-Range: bytes 0-1048575/2621441\r\n", 0, false},
      {"Content-Range: bytes 0-1048575/2621439\r\n", 0, false},
      {"Content-Range: bytes 0-1048575\r\n", 0, false},
      {"content-range: bytes 0-1/5\r\n", 0, false},  // any case of the name
      {"Content-Range: bytes 0-1048575/2621440\r\n", 1048576, false},  // another range than asked
      {"Content-Range: bytes 1048576-2097151/2621440\r\n", 1048576, true},
      {"HTTP/1.1 200 OK\r\n", 1048576, false},  // the whole file for a later range
      {"HTTP/1.1 200 OK\r\n", 0, true},         // the whole file from where it was asked
      {"X-Content-Range: bytes 9-9/1\r\n", 0, true},
  };
  for (const auto& c : cases) {
    std::string line = c.line;
    ExpectedRange expected{c.from, 2621440};
    const std::size_t result = CLibcurlTool::HeaderCallback(line.data(), 1, line.size(), &expected);
    EXPECT_EQ(result, c.accepted ? line.size() : 0u) << c.line << " from " << c.from;
  }
  std::string line = "Content-Range: bytes 0-1/5\r\n";
  EXPECT_EQ(CLibcurlTool::HeaderCallback(line.data(), 1, line.size(), nullptr), line.size());
}

TEST(HeaderCallback, LogsWhyItRefused) {
  LogCapture log;
  ExpectedRange expected{0, 2621440};
  std::string wrongTotal = "Content-Range: bytes 0-9/2621441\r\n";
  CLibcurlTool::HeaderCallback(wrongTotal.data(), 1, wrongTotal.size(), &expected);
  std::string noSlash = "Content-Range: bytes 0-9\r\n";
  CLibcurlTool::HeaderCallback(noSlash.data(), 1, noSlash.size(), &expected);
  const auto lines = log.messages();
  EXPECT_NE(std::find(lines.begin(), lines.end(), " HeaderCallback error1: 2621440 != Content-Range: bytes 0-9/2621441"),
            lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), " HeaderCallback error2: Content-Range: bytes 0-9"), lines.end());
}

}  // namespace
