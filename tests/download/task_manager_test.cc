// Splitting a remote file into segments, the probe behind it, and the segment lists.
#include "download/download_task_manager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "support/log_capture.h"
#include "download_stage_fixture.h"

namespace download_test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// Runs CDownloadTaskManager against the fixture's HTTP and HTTPS stage and checks what it makes of
// a remote file's length. A test puts files, redirects or faults on stage_, builds a manager with
// manager(), then probes through getContentLength() alone or through generateDownloadTask(), which
// also cuts the length into segments. Results are read from the segment list, from the shared
// events_ recorder and from captured log lines. A LogCapture has to exist before the call whose
// lines it should hold, and changes to timings_ come before manager().
class TaskManager : public DownloadStageTest {
 protected:
  CDownloadTaskManager manager(const std::string& remote) {
    return CDownloadTaskManager(remote, path("out.bin"), path("out.bin.xml"), events_, nullptr, timings_);
  }
};

// Pairs follow the order of allTasks(), so comparing them with a literal list checks the order of
// the segments as well as their bounds.
std::vector<std::pair<std::int64_t, std::int64_t>> ranges(const CTaskManager& manager) {
  std::vector<std::pair<std::int64_t, std::int64_t>> result;
  for (const auto& task : manager.allTasks()) result.emplace_back(task->StartPos, task->EndPos);
  return result;
}

TEST_F(TaskManager, CutsFilesIntoMebibyteSegmentsWithTheLastEndingAtTheLength) {
  // The count is the size divided by 1 MiB, rounded down but at least one, and the last segment
  // takes the remainder. 2621440 bytes are 2.5 MiB, so there are two segments and the second
  // covers 1.5 MiB. Inner segments end on their last byte, while the last one ends at the length
  // itself, one past the file's final byte.
  const struct {
    std::int64_t size;
    std::vector<std::pair<std::int64_t, std::int64_t>> segments;
  } cases[] = {
      {1, {{0, 1}}},
      {kMiB, {{0, kMiB}}},
      {2621440, {{0, kMiB - 1}, {kMiB, 2621440}}},
      {3 * kMiB, {{0, kMiB - 1}, {kMiB, 2 * kMiB - 1}, {2 * kMiB, 3 * kMiB}}},
  };
  for (const auto& c : cases) {
    const std::string name = "f" + std::to_string(c.size);
    stage_.addPatternFile(name, c.size, 1);
    CDownloadTaskManager tasks = manager(url(name, "https"));
    ASSERT_EQ(tasks.generateDownloadTask("Download"), EC_SUCCESS) << c.size;
    EXPECT_EQ(ranges(tasks), c.segments) << c.size;
    EXPECT_EQ(tasks.contentLength(), c.size);
    EXPECT_EQ(tasks.tasksCount(), static_cast<int>(c.segments.size()));
    // A fresh list already counts one byte per segment although nothing has been fetched, so the 3
    // MiB file reports 3 here. Code that compares this sum with zero would misjudge a new
    // download.
    EXPECT_EQ(tasks.downloadedBytes(), static_cast<std::int64_t>(c.segments.size()));
    for (const auto& task : tasks.allTasks()) {
      EXPECT_EQ(task->DownloadedPos, task->StartPos);
      EXPECT_EQ(task->TaskStatus, TASK_NEW);
      EXPECT_EQ(task->ContentLength, c.size);
      EXPECT_EQ(task->RemotePath, url(name, "https"));
    }
  }
}

TEST_F(TaskManager, HandsOutTheLastSegmentFirstAndTakesTriedOnesBack) {
  stage_.addPatternFile("f", 3 * kMiB);
  CDownloadTaskManager tasks = manager(url("f"));
  ASSERT_EQ(tasks.generateDownloadTask(""), EC_SUCCESS);
  // Waiting segments are taken from the end of the list, so with three of them the ids come out as
  // 3, then 2. Popping also marks the segment as dispatched.
  DownloadTask* third = tasks.popWaitingTask();
  DownloadTask* second = tasks.popWaitingTask();
  EXPECT_EQ(third->TaskId, 3);
  EXPECT_EQ(second->TaskId, 2);
  EXPECT_EQ(third->TaskStatus, TASK_DISPATCHED);

  // Only the tried segment may return to the waiting list. Segment 2 is finished, so after the
  // requeue the pops give 3, then the untouched 1, then null.
  third->TaskStatus = TASK_TRIED;
  second->TaskStatus = TASK_FINISHED;
  tasks.requeueTriedTasks();
  EXPECT_EQ(tasks.popWaitingTask()->TaskId, 3);  // a tried segment goes out before untouched ones
  EXPECT_EQ(tasks.popWaitingTask()->TaskId, 1);
  EXPECT_EQ(tasks.popWaitingTask(), nullptr);
  // An empty waiting list does not mean the work is done: segments 1 and 3 are still dispatched,
  // so work stays pending until every status is finished.
  EXPECT_TRUE(tasks.hasPendingWork());
  EXPECT_FALSE(tasks.allTasksFinished());
  for (const auto& task : tasks.allTasks()) task->TaskStatus = TASK_FINISHED;
  EXPECT_FALSE(tasks.hasPendingWork());
  EXPECT_TRUE(tasks.allTasksFinished());
  EXPECT_EQ(tasks.addTask(nullptr), 0);
}

TEST_F(TaskManager, ReportsEachProbeAttemptInTheGetSizeEvent) {
  stage_.addPatternFile("f", 100);
  LogCapture log;

  CDownloadTaskManager ok = manager(url("f"));
  EXPECT_EQ(ok.generateDownloadTask("Download"), EC_SUCCESS);
  // An empty category still probes and builds the list but records no event, which is why three
  // managers leave only two GetSize events below.
  CDownloadTaskManager quiet = manager(url("f"));
  EXPECT_EQ(quiet.generateDownloadTask(""), EC_SUCCESS);
  // Nothing is expected to listen on port 1, so every attempt ends with libcurl's error 7, a
  // refused connection, and no segments are made.
  CDownloadTaskManager refused = manager("http://127.0.0.1:1/f");
  EXPECT_EQ(refused.generateDownloadTask("Download"), EC_NO_CONTENT_LENGTH);
  EXPECT_TRUE(refused.allTasks().empty());

  // The label has one slot for each of the five attempts. A success at the first leaves the other
  // four as Null, while a probe that keeps failing fills all five with its error.
  EXPECT_THAT(events_.withCategory("GetSize"),
              ElementsAre(RecordedEvent{"GetSize", "Download", "Success/Null/Null/Null/Null"},
                          RecordedEvent{"GetSize", "Download", "error:7/error:7/error:7/error:7/error:7"}));
  EXPECT_THAT(log.messages(), Contains(" GetSize: Download, Success/Null/Null/Null/Null"));
  EXPECT_THAT(log.messages(), Contains(" [Error]: Get ContentLength Fail, tried 5 times"));
  EXPECT_THAT(log.messages(), Contains(" Get Contentlength = 100"));
}

TEST_F(TaskManager, FollowsRedirectsAndGivesTheTasksTheFinalUrl) {
  stage_.addPatternFile("final.bin", 2 * kMiB);
  // One hop is a bare path and the next a full URL, so both forms of Location are resolved on the
  // way to the final address.
  stage_.addRedirect("/first", "/second");
  stage_.addRedirect("/second", url("final.bin"));
  CDownloadTaskManager tasks = manager(url("first"));
  ASSERT_EQ(tasks.generateDownloadTask("Download"), EC_SUCCESS);
  EXPECT_EQ(tasks.remotePath(), url("final.bin"));
  for (const auto& task : tasks.allTasks()) EXPECT_EQ(task->RemotePath, url("final.bin"));
}

// The probe follows redirects pass by pass: a download asked for over HTTPS is never led
// to plain HTTP (nor elsewhere than the web) by a Location on the way.
TEST_F(TaskManager, ARedirectFromHttpsToHttpIsNotFollowed) {
  stage_.addPatternFile("final.bin", 2 * kMiB);
  stage_.addRedirect("/secure", url("final.bin") + "?token=s3cret");
  stage_.addRedirect("/hop", url("secure", "https") + "?sig=s3cret");
  // This probe fails on purpose and is repeated, so the pause between attempts is kept tiny.
  timings_.probeRetryPause = std::chrono::milliseconds(1);
  // The first start meets the downgrade at once, the second only after a permitted hop from HTTPS
  // to HTTPS, so the rule has to hold at each pass and not just for the first address.
  for (const std::string& start : {url("secure", "https"), url("hop", "https")}) {
    // Requests are cleared for each start so that the check on /final.bin speaks for this start
    // alone.
    stage_.clearRequests();
    LogCapture log;
    CDownloadTaskManager tasks = manager(start);
    EXPECT_EQ(tasks.generateDownloadTask(""), EC_NO_CONTENT_LENGTH) << start;
    EXPECT_TRUE(stage_.requestsTo("/final.bin").empty()) << start;
    EXPECT_EQ(tasks.remotePath().rfind("https://", 0), 0u) << tasks.remotePath();
    // The refusal is logged without the links' tokens.
    EXPECT_THAT(log.messages(), Contains(HasSubstr("was refused"))) << start;
    EXPECT_THAT(log.messages(), Not(Contains(HasSubstr("s3cret")))) << start;
  }
}

TEST_F(TaskManager, ARedirectLoopEndsWithoutALength) {
  stage_.addPatternFile("loop", 100);
  stage::Faults loop;
  loop.redirectLoop = true;
  stage_.setFaults("/loop", loop);
  timings_.probeRetryPause = std::chrono::milliseconds(1);
  CDownloadTaskManager tasks = manager(url("loop"));
  CURLcode code = CURLE_OK;
  EXPECT_EQ(tasks.getContentLength(code), 0);
  EXPECT_EQ(code, CURLE_TOO_MANY_REDIRECTS);
  // This is an upper bound, not an exact count: the loop must stop after a limited number of
  // requests.
  EXPECT_LE(stage_.requestsTo("/loop").size(),
            static_cast<std::size_t>(CDownloadTaskManager::kMaxProbePasses * 6));
}

TEST_F(TaskManager, AnErrorPageHasNoLength) {
  stage_.addPatternFile("gone.bin", 100);
  for (const int status : {404, 410, 500, 503}) {
    SCOPED_TRACE(status);
    stage::Faults fault;
    fault.status = status;
    stage_.setFaults("/gone.bin", fault);
    LogCapture log;
    // The line names the URL, but not its query.
    CDownloadTaskManager tasks = manager(url("gone.bin") + "?token=s3cret");
    CURLcode code = CURLE_OK;
    EXPECT_EQ(tasks.getContentLength(code), 0);
    // The transfer itself succeeded, so libcurl's code stays OK. Only the zero length tells the
    // caller that an error page came back.
    EXPECT_EQ(code, CURLE_OK);
    EXPECT_THAT(log.messages(),
                Contains(" [Error]: the server answered " + std::to_string(status) + " for " + url("gone.bin")));
  }
}

TEST_F(TaskManager, ReportsTheCdnCacheStatus) {
  stage::FileOptions options;
  options.cfCacheStatus = "HIT";
  options.cfRay = "8f1e2d3c4b5a6978-FRA";
  stage_.addPatternFile("cdn.bin", 10, 0, options);
  LogCapture log;
  CDownloadTaskManager tasks = manager(url("cdn.bin"));
  CURLcode code = CURLE_OK;
  EXPECT_EQ(tasks.getContentLength(code), 10);
  // The location is the part of the ray id after the hyphen, here FRA. The cache status keeps the
  // blank that follows the header's colon, hence the space before HIT.
  EXPECT_THAT(events_.recorded(), ElementsAre(RecordedEvent{"Download", "3.CDNStatus", "FRA/ HIT"}));
  EXPECT_THAT(log.messages(), Contains(" Cdn result:  HIT, FRA"));
  stage_.addPatternFile("plain.bin", 10);
  CDownloadTaskManager plain = manager(url("plain.bin"));
  plain.getContentLength(code);
  EXPECT_THAT(events_.withCategory("Download"), Not(Contains(RecordedEvent{"Download", "3.CDNStatus", ""})));
  // The total is still the one event from cdn.bin, so a file served without the CDN headers adds
  // none, not even one with an empty label.
  EXPECT_EQ(events_.events().size(), 1u);
}

}  // namespace
}  // namespace download_test
