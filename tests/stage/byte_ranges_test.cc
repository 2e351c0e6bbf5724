// Byte ranges of the download host as a real client sees them, over HTTP and HTTPS.
#include <gtest/gtest.h>

#include "stage/byte_range.h"
#include "stage_fixture.h"

namespace stage_test {
namespace {

constexpr std::uint64_t kSeed = 5;
constexpr std::uint64_t kSize = 1000;

struct RangeCase {
  const char* range;  // as given to CURLOPT_RANGE; empty: no Range header
  long status;
  const char* contentRange;  // empty: none expected
  std::uint64_t first;       // body expected: the pattern from here ...
  std::size_t length;        // ... this long (for 206 and 200)
};

// Both ends of a range count, so 990-999 is 10 bytes. A suffix counts from the end: -10 starts at
// 1000 - 10 = 990, and -5000, longer than the file, starts at 0 and is still answered with 206.
const RangeCase kRangeCases[] = {
    {"", 200, "", 0, 1000},
    {"0-99", 206, "bytes 0-99/1000", 0, 100},
    {"100-100", 206, "bytes 100-100/1000", 100, 1},
    {"990-1999", 206, "bytes 990-999/1000", 990, 10},  // end past the end: clamped
    {"999-1000", 206, "bytes 999-999/1000", 999, 1},   // the engine's last segment asks one byte more
    {"500-", 206, "bytes 500-999/1000", 500, 500},
    {"-10", 206, "bytes 990-999/1000", 990, 10},
    {"-5000", 206, "bytes 0-999/1000", 0, 1000},
    {"1000-1100", 416, "bytes */1000", 0, 0},  // start past the end
    {"1000-", 416, "bytes */1000", 0, 0},
    {"0-0,5-9", 200, "", 0, 1000},  // several ranges: the whole file
};

// The parameter is the name of the stage's listener, so each test runs once over plain HTTP and
// once over TLS.
class ByteRangesTest : public StageTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ByteRangesTest, AnswersEachRangeAsRealServersDo) {
  stage_.addPatternFile("setup.exe", kSize, kSeed);
  for (const RangeCase& item : kRangeCases) {
    SCOPED_TRACE(std::string("range ") + item.range);
    HttpRequest request = to(GetParam(), "/setup.exe");
    request.range = item.range;
    const HttpResult result = perform(request);
    // Without a finished transfer there is no answer to compare, so a failure here ends the whole
    // test rather than just this case.
    ASSERT_EQ(result.code, CURLE_OK);
    EXPECT_EQ(result.status, item.status);
    EXPECT_EQ(result.header("Content-Range"), item.contentRange);
    if (item.status != 416) {
      EXPECT_EQ(result.header("Accept-Ranges"), "bytes");
      EXPECT_EQ(result.header("Content-Length"), std::to_string(item.length));
      EXPECT_EQ(result.body, pattern(kSeed, item.first, item.length));
    }
  }
}

TEST_P(ByteRangesTest, HeadTellsTheLengthWithoutABody) {
  stage_.addPatternFile("setup.exe", kSize, kSeed);
  HttpRequest request = to(GetParam(), "/setup.exe");
  request.method = "HEAD";
  HttpResult whole = perform(request);
  EXPECT_EQ(whole.status, 200);
  EXPECT_EQ(whole.header("Content-Length"), "1000");
  EXPECT_TRUE(whole.body.empty());

  // The request is still a HEAD. A range changes its status and Content-Range just as for a GET,
  // again without a body.
  request.range = "10-19";
  HttpResult part = perform(request);
  EXPECT_EQ(part.status, 206);
  EXPECT_EQ(part.header("Content-Range"), "bytes 10-19/1000");
  EXPECT_TRUE(part.body.empty());
}

INSTANTIATE_TEST_SUITE_P(Schemes, ByteRangesTest, ::testing::Values("http", "https"));

class LargeFileTest : public StageTest {};

TEST_F(LargeFileTest, ServesOffsetsPastFourGibibytesWithoutHoldingTheFile) {
  constexpr std::uint64_t kFiveGiB = 5ull << 30;
  stage_.addPatternFile("big.exe", kFiveGiB, 9);
  HttpRequest request = to("http", "/big.exe");
  // 4294967296 is 2 to the 32nd. An offset cut to 32 bits would become 0 and return the start of
  // the file, which the header and body checks would show. Both ends count, so ten bytes are
  // expected.
  request.range = "4294967296-4294967305";
  const HttpResult result = perform(request);
  ASSERT_EQ(result.code, CURLE_OK);
  EXPECT_EQ(result.status, 206);
  EXPECT_EQ(result.header("Content-Range"), "bytes 4294967296-4294967305/5368709120");
  EXPECT_EQ(result.body, pattern(9, 4294967296ull, 10));

  // The range must go, or the HEAD would describe only ten bytes. HEAD lets the full length of 5 *
  // 1073741824 = 5368709120 be checked without transferring it.
  request.range.clear();
  request.method = "HEAD";
  EXPECT_EQ(perform(request).header("Content-Length"), "5368709120");
}

TEST_F(LargeFileTest, ServedBytesMatchTheDigestTheStageAnnounces) {
  // 3 * 1048576 + 17 = 3145745, the size expected from the expansion below. The odd 17 bytes keep
  // the length from being a whole number of mebibytes.
  stage_.addPatternFile("setup.exe", 3 * 1048576 + 17, 2);
  const HttpResult result = perform(to("https", "/setup.exe"));
  ASSERT_EQ(result.code, CURLE_OK);
  EXPECT_EQ(stage::md5Hex(result.body), stage_.fileMd5("setup.exe"));
  EXPECT_EQ(stage_.expand("${md5:setup.exe} ${size:setup.exe}"), stage_.fileMd5("setup.exe") + " 3145745");
}

// Range headers a client library would not send, decided without a server.
TEST(DecideRangeTest, IgnoresWhatItDoesNotUnderstand) {
  using Kind = stage::RangeDecision::Kind;
  struct Case {
    const char* header;
    Kind kind;
  };
  // Letter case and spaces after the equals sign are accepted, but a space before it makes the
  // header unknown. Unknown units, non-numbers and a reversed range such as 9-3 are ignored and
  // give the whole file. A suffix of zero bytes is understood but cannot be met.
  const Case cases[] = {{"items=0-9", Kind::Whole}, {"bytes=abc", Kind::Whole}, {"bytes=9-3", Kind::Whole},
                        {"Bytes = 0-9", Kind::Whole}, {"BYTES=0-9", Kind::Partial}, {"bytes= 2 - 4", Kind::Partial},
                        {"bytes=-0", Kind::Unsatisfiable}};
  for (const Case& item : cases) {
    EXPECT_EQ(stage::decideRange(item.header, 100).kind, item.kind) << item.header;
  }
  // An empty file has no byte 0, so even an open range from the start cannot be met.
  EXPECT_EQ(stage::decideRange("bytes=0-", 0).kind, Kind::Unsatisfiable);
}

}  // namespace
}  // namespace stage_test
