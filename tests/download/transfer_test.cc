// Ranged transfers and the other HTTP operations of CLibcurlTool against the stage, over
// HTTP and HTTPS.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "download/curl_share.h"
#include "download/libcurl_tool.h"
#include "download_stage_fixture.h"
#include "stage/body_source.h"
#include "support/log_capture.h"
#include "support/scripted_http_server.h"

namespace download_test {
namespace {


// Exercises CLibcurlTool's requests and checks what reaches the disk. The fixture owns one task,
// one open output file and one mutex; transfer() fills the task, ties the three together in a
// TransferTarget and makes a single httpDownloadContent call. The outcome is then read from the
// returned CURLcode, the task's DownloadedPos, the bytes in out.bin and the Range header the stage
// recorded. Tests that need a stop flag or a run of several segments build their own target. The
// file served is 2621440 bytes, two and a half mebibytes.
constexpr std::int64_t kLength = 2621440;

// Gives the bytes f.bin holds from `offset` on, so any slice of the output can be compared without
// the whole file. The seed 7 has to match the one given to addPatternFile in SetUp, or every
// content check fails.
std::string pattern(std::int64_t offset, std::size_t size) {
  std::string bytes(size, '\0');
  stage::fillPattern(7, static_cast<std::uint64_t>(offset), bytes);
  return bytes;
}

class Transfer : public DownloadStageTest {
 protected:
  void SetUp() override {
    DownloadStageTest::SetUp();
    stage_.addPatternFile("f.bin", kLength, 7);
    // The file stays open for the whole test. Tests that need it empty again shrink it by path
    // instead of reopening it.
    ASSERT_TRUE(file_.openForUpdate(path("out.bin")));
  }

  // Runs one transfer of segment [start, end] from `downloaded` on.
  CURLcode transfer(std::int64_t start, std::int64_t end, std::int64_t downloaded,
                    const std::string& listener = "http") {
    // Ids start at 1 and follow the offset: a start of 1048576 gives id 2.
    task_.TaskId = static_cast<std::int32_t>(start / kMiB + 1);
    task_.StartPos = start;
    task_.EndPos = end;
    // The resume position goes into the task and is also passed as the first byte to request. The
    // two have to agree, since progress is counted on from here.
    task_.DownloadedPos = downloaded;
    task_.ContentLength = kLength;
    TransferTarget target{&task_, &file_, &mutex_};
    CLibcurlTool tool(nullptr, timings_);
    return tool.httpDownloadContent(url("f.bin", listener), downloaded, end, kLength, &target);
  }

  // Read back through the path and not through file_, so only bytes that were really written
  // count.
  std::string written() const { return testing_support::readFile(path("out.bin")); }
  // Needs at least one earlier request for f.bin, because it takes the last element of the
  // recorded list.
  std::string lastRange() const { return stage_.requestsTo("/f.bin").back().header("Range"); }

  platform::PositionedFile file_;
  std::mutex mutex_;
  // Kept between transfers of one test, so DownloadedPos can be read after one request and handed
  // to the next.
  DownloadTask task_;
};

TEST_F(Transfer, FetchesSegmentsOverHttpAndHttps) {
  for (const char* listener : {"http", "https"}) {
    // Emptied before each listener, otherwise the HTTPS pass could succeed on bytes left by the
    // HTTP one.
    std::filesystem::resize_file(path("out.bin"), 0);
    EXPECT_EQ(transfer(0, kMiB - 1, 0, listener), CURLE_OK) << listener;
    EXPECT_EQ(task_.DownloadedPos, task_.EndPos) << listener;
    EXPECT_EQ(lastRange(), "bytes=0-1048575");
    EXPECT_EQ(written(), pattern(0, kMiB)) << listener;
    EXPECT_EQ(stage_.requestsTo("/f.bin").back().header("User-Agent"),
              "Mozilla/5.0 (Windows NT 6.1; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
              "Chrome/62.0.3202.75 Safari/537.36");
  }
}

TEST_F(Transfer, AsksForOneByteMoreThanTheFileHoldsOnTheLastSegment) {
  // The last segment's EndPos is the file's length, one past its final byte 2621439. The server
  // ends the range at the real end, so 1572864 bytes arrive and DownloadedPos still reaches
  // EndPos, the mark of a complete segment.
  EXPECT_EQ(transfer(kMiB, kLength, kMiB), CURLE_OK);
  EXPECT_EQ(lastRange(), "bytes=1048576-2621440");
  EXPECT_EQ(task_.DownloadedPos, kLength);
  EXPECT_EQ(written().substr(kMiB), pattern(kMiB, kLength - kMiB));
}

TEST_F(Transfer, FinishesASegmentOneByteShortWithATwoByteRange) {
  // DownloadedPos is the next byte to write and an inner EndPos is the last byte of its segment.
  // At 1048574 with an end of 1048575 two bytes are therefore still missing, not one.
  EXPECT_EQ(transfer(0, kMiB - 1, kMiB - 2), CURLE_OK);
  EXPECT_EQ(lastRange(), "bytes=1048574-1048575");
  EXPECT_EQ(task_.DownloadedPos, task_.EndPos);
  EXPECT_EQ(written().substr(kMiB - 2), pattern(kMiB - 2, 2));
}

TEST_F(Transfer, RefusesAnswersItCannotTrust) {
  // The expected total is the length handed to the transfer, 2621440. A total of 2621441 or
  // 2621439 suggests another file, so the answer is dropped before a byte is written.
  stage::Faults totalPlusOne;
  totalPlusOne.rangeTotalOffset = 1;
  stage::Faults totalMinusOne;
  totalMinusOne.rangeTotalOffset = -1;
  stage::Faults serverError;
  serverError.status = 500;
  const struct {
    const char* what;
    stage::Faults faults;
    CURLcode result;
  } cases[] = {
      {"total one more", totalPlusOne, CURLE_WRITE_ERROR},
      {"total one less", totalMinusOne, CURLE_WRITE_ERROR},
      {"an error status", serverError, CURLE_HTTP_RETURNED_ERROR},
  };
  for (const auto& c : cases) {
    stage_.setFaults("/f.bin", c.faults);
    EXPECT_EQ(transfer(kMiB, 2 * kMiB - 1, kMiB), c.result) << c.what;
    EXPECT_EQ(task_.DownloadedPos, kMiB) << c.what;
    EXPECT_EQ(written().size(), 0u) << c.what;
  }
}

TEST_F(Transfer, RefusesAnAnswerOfAnotherRangeThanAsked) {
  stage::Faults ignoreRange;
  ignoreRange.ignoreRange = true;
  // The two faults differ in form: the first sends the whole file, the second a range that starts
  // 1 MiB too early. Either way byte 0 would land at offset 1048576.
  stage::Faults fromTheStart;
  fromTheStart.rangeShift = -kMiB;
  for (const auto& faults : {ignoreRange, fromTheStart}) {
    stage_.setFaults("/f.bin", faults);
    EXPECT_EQ(transfer(kMiB, 2 * kMiB - 1, kMiB), CURLE_WRITE_ERROR);
    EXPECT_EQ(task_.DownloadedPos, kMiB);  // nothing of the wrong bytes counts
    EXPECT_EQ(written().size(), 0u);
  }
  // From the file's start, the whole file is the range asked for.
  stage_.setFaults("/f.bin", ignoreRange);
  // The whole file begins at the byte asked for, so its first mebibyte is kept. The surplus then
  // ends the request with a write error although the segment is complete, so the code alone does
  // not tell whether a segment is done; DownloadedPos does.
  EXPECT_EQ(transfer(0, kMiB - 1, 0), CURLE_WRITE_ERROR);
  EXPECT_EQ(task_.DownloadedPos, task_.EndPos);
  EXPECT_EQ(written(), pattern(0, kMiB));
}

TEST_F(Transfer, SpeaksOnlyHttpAndHttpsEvenWhenRedirected) {
  // Serves only as a target that counts connections. Zero at the end shows that the protocol was
  // refused before anything was sent there.
  testing_support::ScriptedHttpServer other([](const std::string&) { return std::string(); });
  const std::string elsewhere = "gopher://127.0.0.1:" + std::to_string(other.port()) + "/_payload";
  stage_.addRedirect("/away", elsewhere);
  CLibcurlTool tool(nullptr, timings_);
  std::string header;
  long status = 0;
  EXPECT_EQ(tool.getHttpHeader(url("away"), header, status), CURLE_UNSUPPORTED_PROTOCOL);
  std::string text;
  EXPECT_EQ(tool.getUrlContent(url("away"), text, false), CURLE_UNSUPPORTED_PROTOCOL);
  EXPECT_EQ(tool.getUrlContent(elsewhere, text, false), CURLE_UNSUPPORTED_PROTOCOL);
  std::string response;
  EXPECT_EQ(CLibcurlTool::postData(elsewhere, "a=1", response, std::nullopt), CURLE_UNSUPPORTED_PROTOCOL);
  // The task is filled by hand because transfer() always asks for f.bin, and this request has to
  // start at the redirect.
  task_.TaskId = 1;
  task_.EndPos = kMiB - 1;
  task_.ContentLength = kLength;
  TransferTarget target{&task_, &file_, &mutex_};
  EXPECT_EQ(tool.httpDownloadContent(url("away"), 0, kMiB - 1, kLength, &target), CURLE_UNSUPPORTED_PROTOCOL);
  EXPECT_EQ(other.connections(), 0);
}

TEST_F(Transfer, ASilentAnswerEndsAtTheTimeLimitAndResumesWhereItStopped) {
  stage::Faults silent;
  silent.stallAfterBytes = 300000;
  stage_.setFaults("/f.bin", silent);
  timings_.requestTimeout = std::chrono::milliseconds(600);
  EXPECT_EQ(transfer(0, kMiB - 1, 0), CURLE_OPERATION_TIMEDOUT);
  const std::int64_t reached = task_.DownloadedPos;
  // 300000 is not a multiple of the 256 KiB batch: 262144 bytes go out as a full batch and the
  // other 37856 must be written too before the call returns, or the resume would start too early.
  EXPECT_EQ(reached, 300000);
  stage_.clearFaults("/f.bin");
  EXPECT_EQ(transfer(0, kMiB - 1, reached), CURLE_OK);
  EXPECT_EQ(lastRange(), "bytes=" + std::to_string(reached) + "-1048575");
  EXPECT_EQ(written(), pattern(0, kMiB));
}

// Bytes held back when the server falls silent reach the file and the segment's progress
// during the silence, not only when the request ends.
TEST_F(Transfer, BytesHeldWhenTheServerFallsSilentAreWrittenDuringTheSilence) {
  stage::Faults silent;
  silent.stallAfterBytes = 300000;  // one batch of 256 KiB and some held back
  stage_.setFaults("/f.bin", silent);
  // The time limit is twice the 10 second polling deadline, so bytes seen before that deadline
  // cannot have been written by the request's end.
  timings_.requestTimeout = std::chrono::milliseconds(20000);
  task_.TaskId = 1;
  task_.EndPos = kMiB - 1;
  task_.ContentLength = kLength;
  std::atomic<bool> stop{false};
  TransferTarget target{&task_, &file_, &mutex_};
  // The flag lets the test end a request that would otherwise sit out its 20 seconds.
  target.abort = &stop;
  CURLcode result = CURLE_OK;
  std::thread request([&] {
    CLibcurlTool tool(nullptr, timings_);
    result = tool.httpDownloadContent(url("f.bin"), 0, kMiB - 1, kLength, &target);
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (task_.DownloadedPos != 300000 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Sampled before the stop is raised, so that a write made while the request shuts down cannot
  // pass for one made during the silence.
  const std::int64_t duringSilence = task_.DownloadedPos;
  stop = true;
  request.join();
  EXPECT_EQ(duringSilence, 300000);
  EXPECT_EQ(result, CURLE_ABORTED_BY_CALLBACK);
  EXPECT_EQ(written(), pattern(0, 300000));
}

// The same write failing on a full disk ends the request as a failed write, not as a stop.
TEST_F(Transfer, ABatchTheDiskRefusesDuringASilenceFailsTheRequest) {
  // On Linux each write to /dev/full fails for lack of space, while opening it succeeds. It takes
  // the place of out.bin as the target.
  ASSERT_TRUE(file_.openForUpdate("/dev/full"));
  stage::Faults silent;
  // Less than one batch, so the first write is attempted only once the server has gone quiet.
  silent.stallAfterBytes = 1000;
  stage_.setFaults("/f.bin", silent);
  timings_.requestTimeout = std::chrono::milliseconds(20000);
  LogCapture log;
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(transfer(0, kMiB - 1, 0), CURLE_WRITE_ERROR);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));  // not the time limit
  // Progress moves only with bytes that were written; the 1000 received ones do not count.
  EXPECT_EQ(task_.DownloadedPos, 0);
  EXPECT_THAT(log.messages(), ::testing::Contains(::testing::HasSubstr("Write Error. Task id：1 Download to:0 Receive:1000 Write:0")));
}

// The limit is on silence, not on the whole answer. Margin: the answer takes about 6.5 s, over
// twice the 3 s limit, while the stage writes every 100 ms, so only a pause thirty times longer
// than the stage's own (a machine stalled for 3 s) could cut it off.
TEST_F(Transfer, ASlowAnswerThatKeepsFlowingIsNotCutOff) {
  stage::Faults slow;
  slow.throttleBytesPerSecond = 160 * 1024;
  stage_.setFaults("/f.bin", slow);
  timings_.requestTimeout = std::chrono::milliseconds(3000);
  EXPECT_EQ(transfer(0, kMiB - 1, 0), CURLE_OK);
  EXPECT_EQ(written(), pattern(0, kMiB));
}

// One request for a run of segments: the bytes cross the segment boundaries, each segment
// ends complete, and a run cut short stops at its new end.
TEST_F(Transfer, ARunOfSegmentsStreamsThroughOneRequest) {
  // cutAfter is the index of the last segment the run may still fill, and completeSegments is how
  // many must end complete: all 3, or 1 when the cut comes after index 0.
  struct Case {
    const char* name;
    std::int32_t cutAfter;  // -1: not cut
    std::int32_t completeSegments;
  };
  for (const Case& c : {Case{"whole", -1, 3}, Case{"cut short", 0, 1}}) {
    SCOPED_TRACE(c.name);
    std::filesystem::resize_file(path("out.bin"), 0);
    std::vector<std::unique_ptr<DownloadTask>> segments;
    for (std::int32_t k = 0; k < 3; ++k) {
      auto task = std::make_unique<DownloadTask>();
      task->TaskId = k + 1;
      task->StartPos = k * kMiB;
      // The three segments are 0 to 1048575, 1048576 to 2097151 and 2097152 to 2621440, the last
      // with only half a mebibyte. As in a real list, only the final one ends at the length.
      task->EndPos = k == 2 ? kLength : (k + 1) * kMiB - 1;
      task->DownloadedPos = task->StartPos;
      task->ContentLength = kLength;
      segments.push_back(std::move(task));
    }
    TaskRun run{&segments, 0, 0, 2, true, false};
    if (c.cutAfter >= 0) {
      // The cut is made before the request starts, so the result does not depend on timing. The
      // range below still reaches to the file's end; the transfer itself has to stop at the run's
      // new end.
      run.last = c.cutAfter;
      run.cutShort = true;
    }
    TransferTarget target{segments[0].get(), &file_, &mutex_};
    target.run = &run;
    CLibcurlTool tool(nullptr, timings_);
    LogCapture log;
    const auto writeErrors = [&log] {
      const auto lines = log.messages();
      return std::count_if(lines.begin(), lines.end(),
                           [](const std::string& line) { return line.find("Write Error") != std::string::npos; });
    };
    const auto errorsBefore = writeErrors();
    const CURLcode result = tool.httpDownloadContent(url("f.bin"), 0, kLength, kLength, &target);
    // A cut run ends by refusing further data, which libcurl reports as a write error. That is the
    // expected end here.
    EXPECT_EQ(result, c.cutAfter < 0 ? CURLE_OK : CURLE_WRITE_ERROR);
    EXPECT_EQ(lastRange(), "bytes=0-" + std::to_string(kLength));
    for (std::int32_t k = 0; k < 3; ++k) {
      EXPECT_EQ(segments[k]->DownloadedPos == segments[k]->EndPos, k < c.completeSegments) << k;
    }
    EXPECT_EQ(run.current, c.completeSegments - 1);
    // Three full segments would be 3145728 bytes, more than the file has, so the comparison stops
    // at 2621440. In the cut case it covers 1048576.
    const auto through = static_cast<std::size_t>(std::min<std::int64_t>(c.completeSegments * kMiB, kLength));
    EXPECT_TRUE(written().substr(0, through) == pattern(0, through));
    EXPECT_EQ(writeErrors(), errorsBefore);  // a run's end is no failed write
    // Cut short on purpose: said as what it is, not as libcurl's code 23.
    const auto lines = log.messages();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), " 接收数据错误"), 0);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), " Request ended: an idle worker took the rest of its run"),
              c.cutAfter >= 0 ? 1 : 0);
  }
}

TEST_F(Transfer, TrustsOnlyTheConfiguredRoots) {
  env_.set("WAYLOFT_TLS_CA_FILE", "");  // the system's roots do not know the test CA
  // The certificate is checked during the handshake, before any request is sent, so the file must
  // stay empty.
  EXPECT_EQ(transfer(0, kMiB - 1, 0, "https"), CURLE_PEER_FAILED_VERIFICATION);
  EXPECT_EQ(written().size(), 0u);
}

TEST_F(Transfer, ReusesConnectionsThroughTheShare) {
  CurlShare share;
  std::vector<long> connections;
  for (int i = 0; i < 3; ++i) {
    // Each pass uses a new tool, so a connection can outlive it only through the share. The first
    // request opens one and the next two open none.
    CLibcurlTool tool(&share, timings_);
    std::string header;
    long status = 0;
    ASSERT_EQ(tool.getHttpHeader(url("f.bin", "https"), header, status), CURLE_OK);
    connections.push_back(tool.newConnections());
  }
  EXPECT_EQ(connections, (std::vector<long>{1, 0, 0}));
}

TEST_F(Transfer, TenWorkersKeepTheirConnectionsAcrossRequests) {
  constexpr int kWorkers = 10;
  constexpr int kRequestsEach = 4;
  CurlShare share;
  std::atomic<long> opened{0};
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w) {
    workers.emplace_back([&] {
      for (int i = 0; i < kRequestsEach; ++i) {
        CLibcurlTool tool(&share, timings_);  // one tool per request, as a worker run has
        std::string header;
        long status = 0;
        EXPECT_EQ(tool.getHttpHeader(url("f.bin", "https"), header, status), CURLE_OK);
        opened += tool.newConnections();
      }
    });
  }
  for (auto& worker : workers) worker.join();
  // Forty requests may open at most ten connections, one per worker. Fewer is fine too, since a
  // worker may pick up a connection another has left idle.
  EXPECT_LE(opened.load(), kWorkers);
}

TEST_F(Transfer, ProbesHeadersAndFetchesPagesAndTexts) {
  CLibcurlTool tool(nullptr, timings_);
  std::string header;
  long status = 0;
  EXPECT_EQ(tool.getHttpHeader(url("f.bin"), header, status), CURLE_OK);
  EXPECT_EQ(status, 200);
  EXPECT_THAT(header, ::testing::HasSubstr("Content-Length: 2621440\r\n"));
  EXPECT_EQ(stage_.requestsTo("/f.bin").back().method, "HEAD");

  stage_.addFile("page.html", std::string(5000, 'p'));
  CLibcurlTool pages(nullptr, timings_);
  std::string page;
  EXPECT_EQ(pages.getPageContent(url("page.html", "https"), page, 100), CURLE_OK);
  // The limit of 100 yields 99 characters, and cutting a 5000-byte page this way still counts as
  // success.
  EXPECT_EQ(page, std::string(99, 'p'));
  std::string text;
  EXPECT_EQ(pages.getUrlContent(url("page.html"), text, true), CURLE_OK);
  EXPECT_EQ(text.size(), 5000u);

  stage::CannedAnswer answer;
  answer.body = "{\"status\":0}";
  stage_.setAnswer("/post", answer);
  std::string response;
  // postData is static and has no tool or timings behind it, so the CA file for the HTTPS stage is
  // passed in with the call.
  EXPECT_EQ(CLibcurlTool::postData(url("post", "https"), "a=1&b=2", response, stage_.tls().caFile.string()),
            CURLE_OK);
  EXPECT_EQ(response, "{\"status\":0}");
  EXPECT_EQ(stage_.requestsTo("/post").back().body, "a=1&b=2");
}

}  // namespace
}  // namespace download_test
