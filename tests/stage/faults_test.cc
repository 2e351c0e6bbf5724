// Each injected fault as a real client meets it, and faults changed while a download runs.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "stage_fixture.h"

namespace stage_test {
namespace {

using namespace std::chrono_literals;

constexpr std::uint64_t kSeed = 11;
// Large enough to time: at the table's 100000 bytes per second it takes about 0.4 s, above the 300
// ms expected there and well below the client's 1500 ms limit.
constexpr std::uint64_t kSize = 40000;

// Starts from default faults and lets the caller change just the fields it needs, so a table row
// can build its value in place.
stage::Faults faults(const std::function<void(stage::Faults&)>& set) {
  stage::Faults made;
  set(made);
  return made;
}

// The transfer's result and the HTTP status are separate fields because they can disagree: a
// stalled or dropped download has already delivered its 200. The time is only a lower bound, so a
// slow machine does not fail a case.
struct FaultCase {
  const char* name;
  stage::Faults faults;
  const char* range;
  CURLcode code;
  long status;
  std::uint64_t bodyOffset;  // the body expected is the pattern from here ...
  std::size_t bodyLength;    // ... this long
  const char* contentRange;
  std::chrono::milliseconds atLeast;
};

class FaultsTest : public StageTest {
 protected:
  void SetUp() override {
    StageTest::SetUp();
    stage_.addPatternFile("setup.exe", kSize, kSeed);
  }

  HttpResult fetch(const char* range, std::chrono::milliseconds timeout = 10s) {
    HttpRequest request = to("http", "/setup.exe");
    request.range = range;
    request.timeout = timeout;
    return perform(request);
  }
};

TEST_F(FaultsTest, EachFaultShowsAsARealClientSeesIt) {
  // Byte limits count what has been sent of the body, not the position in the file: a drop after
  // 10 bytes in range 100-199 leaves bytes 100 to 109. The total offset changes only the announced
  // size, 40000 to 40001 or 39999, while the body stays right.
  const FaultCase cases[] = {
      {"throttle", faults([](auto& f) { f.throttleBytesPerSecond = 100000; }), "", CURLE_OK, 200, 0, kSize, "", 300ms},
      {"stall", faults([](auto& f) { f.stallAfterBytes = 1000; }), "", CURLE_OPERATION_TIMEDOUT, 200, 0, 1000, "", 0ms},
      {"drop", faults([](auto& f) { f.dropAfterBytes = 1000; }), "", CURLE_PARTIAL_FILE, 200, 0, 1000, "", 0ms},
      {"drop in a range", faults([](auto& f) { f.dropAfterBytes = 10; }), "100-199", CURLE_PARTIAL_FILE, 206, 100, 10,
       "bytes 100-199/40000", 0ms},
      {"total one more", faults([](auto& f) { f.rangeTotalOffset = 1; }), "0-99", CURLE_OK, 206, 0, 100,
       "bytes 0-99/40001", 0ms},
      {"total one less", faults([](auto& f) { f.rangeTotalOffset = -1; }), "0-99", CURLE_OK, 206, 0, 100,
       "bytes 0-99/39999", 0ms},
      {"ignored range", faults([](auto& f) { f.ignoreRange = true; }), "100-199", CURLE_OK, 200, 0, kSize, "", 0ms},
      {"not found", faults([](auto& f) { f.status = 404; }), "", CURLE_OK, 404, 0, 0, "", 0ms},
      {"server error", faults([](auto& f) { f.status = 500; }), "0-99", CURLE_OK, 500, 0, 0, "", 0ms},
      {"delay before headers", faults([](auto& f) { f.headerDelay = 400ms; }), "", CURLE_OK, 200, 0, kSize, "", 400ms},
  };
  for (const FaultCase& item : cases) {
    SCOPED_TRACE(item.name);
    stage_.setFaults("setup.exe", item.faults);
    // Long enough for the throttled and the delayed case to finish, and short enough that the
    // stalled one soon ends as a timeout.
    const HttpResult result = fetch(item.range, 1500ms);
    EXPECT_EQ(result.code, item.code) << curl_easy_strerror(result.code);
    EXPECT_EQ(result.status, item.status);
    EXPECT_EQ(result.header("Content-Range"), item.contentRange);
    EXPECT_GE(result.elapsed, item.atLeast);
    // For error answers only the status and headers are compared; their body is left open.
    if (item.status < 400) {
      EXPECT_EQ(result.body, pattern(kSeed, item.bodyOffset, item.bodyLength));
    }
    // The next case must not inherit this one's fault.
    stage_.clearAllFaults();
  }
}

TEST_F(FaultsTest, FailsTheFirstRequestsThenSucceeds) {
  // The fault comes from catalog text this time; 0 means it was accepted. The status 503 applies
  // to two requests, and the third gets the whole file.
  ASSERT_EQ(stage_.loadCatalog(R"({"faults": {"/setup.exe": {"fail_first": 2, "status": 503}}})"), 0);
  EXPECT_EQ(fetch("").status, 503);
  EXPECT_EQ(fetch("").status, 503);
  const HttpResult third = fetch("");
  EXPECT_EQ(third.status, 200);
  EXPECT_EQ(third.body.size(), kSize);
}

TEST_F(FaultsTest, FaultsForTheNextRequestsOnly) {
  stage::Faults dropOnce = faults([](auto& f) { f.dropAfterBytes = 100; });
  // The first request uses up the fault, so the second gets the full file with nothing cleared in
  // between.
  dropOnce.times = 1;
  stage_.setFaults("setup.exe", dropOnce);
  EXPECT_EQ(fetch("").code, CURLE_PARTIAL_FILE);
  const HttpResult second = fetch("");
  EXPECT_EQ(second.code, CURLE_OK);
  EXPECT_EQ(second.body.size(), kSize);
}

TEST_F(FaultsTest, RedirectLoopEndsAtTheClientsLimit) {
  stage_.setFaults("setup.exe", faults([](auto& f) { f.redirectLoop = true; }));
  HttpRequest request = to("https", "/setup.exe");
  request.followRedirects = true;
  request.maxRedirects = 5;
  const HttpResult result = perform(request);
  EXPECT_EQ(result.code, CURLE_TOO_MANY_REDIRECTS);
  EXPECT_EQ(result.header("Location"), stage_.baseUrl("https") + "/setup.exe");
  // The first request plus the five redirects the client may follow make six. The answer to the
  // sixth is one redirect too many.
  EXPECT_EQ(stage_.requestsTo("/setup.exe").size(), 6u);
}

TEST_F(FaultsTest, FaultsForEveryPathGiveWayToAPathsOwn) {
  stage_.addFile("other.bin", "other");
  stage_.setFaults(stage::kEveryPath, faults([](auto& f) { f.status = 500; }));
  // A path's own faults replace the general ones instead of adding to them, or this file would
  // answer 500 as well. The offset chosen here has no effect on a request without a range, so a
  // plain 200 is expected.
  stage_.setFaults("other.bin", faults([](auto& f) { f.rangeTotalOffset = 1; }));
  EXPECT_EQ(fetch("").status, 500);
  EXPECT_EQ(perform(to("http", "/other.bin")).status, 200);
  // The general fault also covers paths that are not files, such as the geolocation service.
  EXPECT_EQ(perform(to("http", "/csv")).status, 500);
}

TEST_F(FaultsTest, NetworkCutInTheMiddleOfADownloadAndRestored) {
  stage_.setFaults("setup.exe", faults([](auto& f) { f.stallAfterBytes = 15000; }));
  auto download = std::async(std::launch::async, [this] { return fetch("", 20s); });
  // The request must have arrived before the fault is cleared, or the download would run without
  // ever being held.
  ASSERT_TRUE(stage_.waitForRequests("/setup.exe", 1, 5s));
  std::this_thread::sleep_for(200ms);
  // A wait of zero only asks whether the future is ready; timeout means the download is still
  // running.
  EXPECT_EQ(download.wait_for(0s), std::future_status::timeout) << "the download should be held";
  stage_.clearFaults("setup.exe");
  const HttpResult result = download.get();
  EXPECT_EQ(result.code, CURLE_OK);
  // The same response goes on after the 15000 bytes it was held at. The client makes no second
  // request, and the body must be complete and in order.
  EXPECT_EQ(result.body, pattern(kSeed, 0, kSize));
}

TEST_F(FaultsTest, ThrottleLiftedWhileADownloadRuns) {
  stage_.setFaults("setup.exe", faults([](auto& f) { f.throttleBytesPerSecond = 1000; }));
  // The client's 20 s limit is below the 40 s a throttled download would need, so if the running
  // response missed the change, the transfer would fail.
  auto download = std::async(std::launch::async, [this] { return fetch("", 20s); });
  ASSERT_TRUE(stage_.waitForRequests("/setup.exe", 1, 5s));
  std::this_thread::sleep_for(300ms);
  stage_.clearAllFaults();
  const HttpResult result = download.get();
  EXPECT_EQ(result.code, CURLE_OK);
  EXPECT_EQ(result.body, pattern(kSeed, 0, kSize));
  EXPECT_LT(result.elapsed, 10s) << "40 kB at 1 kB/s would take 40 s";
}

TEST_F(FaultsTest, ControlEndpointChangesFaultsOfARunningStage) {
  HttpRequest post = to("http", "/_stage/faults");
  post.method = "POST";
  post.body = R"({"/setup.exe": {"status": 404}})";
  EXPECT_EQ(perform(post).status, 200);
  EXPECT_EQ(fetch("").status, 404);

  // A null value clears the path's fault; the next fetch shows it with a 200.
  post.body = R"({"/setup.exe": null})";
  EXPECT_EQ(perform(post).status, 200);
  EXPECT_EQ(fetch("").status, 200);

  // An unknown fault name is refused and named in the answer, so a misspelt fault cannot pass for
  // one that was set.
  post.body = R"({"/setup.exe": {"stall": 1}})";
  const HttpResult refused = perform(post);
  EXPECT_EQ(refused.status, 400);
  EXPECT_NE(refused.body.find("unknown fault \"stall\""), std::string::npos) << refused.body;
}

TEST_F(FaultsTest, StopReleasesHeldResponses) {
  // Zero is a real limit and not "no fault": the response is held before its first body byte.
  stage_.setFaults("setup.exe", faults([](auto& f) { f.stallAfterBytes = 0; }));
  auto download = std::async(std::launch::async, [this] { return fetch("", 20s); });
  ASSERT_TRUE(stage_.waitForRequests("/setup.exe", 1, 5s));
  const auto started = std::chrono::steady_clock::now();
  stage_.stop();
  // Far below the client's own 20 s limit, so it is the stop that ends the held response and not
  // the client giving up.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
  EXPECT_NE(download.get().code, CURLE_OK);
}

class StalledListenerTest : public StageTest {
 protected:
  // Kept small so that a few held downloads outnumber the listener's threads.
  static constexpr std::size_t kWorkers = 2;
  StalledListenerTest() : StageTest(optionsWith([](stage::StageOptions& o) { o.threadsPerListener = kWorkers; })) {}
};

TEST_F(StalledListenerTest, HeldDownloadsLeaveEveryListenerAnsweringUntilTheFaultIsCleared) {
  stage_.addPatternFile("setup.exe", kSize, kSeed);
  stage_.setFaults("setup.exe", faults([](auto& f) { f.stallAfterBytes = 1000; }));
  std::vector<std::future<HttpResult>> downloads;
  // Six downloads for two threads. If a held response kept its thread, only two could be taken and
  // the wait below would fail.
  for (std::size_t i = 0; i < 3 * kWorkers; ++i) {
    downloads.push_back(std::async(std::launch::async, [this] {
      HttpRequest request = to("https", "/setup.exe");
      request.timeout = 30s;
      return perform(request);
    }));
  }
  ASSERT_TRUE(stage_.waitForRequests("/setup.exe", downloads.size(), 5s)) << "every download should be taken";

  for (const char* listener : {"https", "http"}) {
    HttpRequest health = to(listener, "/_stage/health");
    // A short limit, so a listener with no free thread fails quickly here.
    health.timeout = 3s;
    const HttpResult answer = perform(health);
    EXPECT_EQ(answer.status, 200) << listener;
    EXPECT_EQ(answer.body, "ok\n") << listener;
  }
  // Checked after the health requests to show that they were answered while the downloads were
  // held, not because these had ended.
  EXPECT_EQ(downloads.front().wait_for(0s), std::future_status::timeout) << "the downloads should be held";

  // Cleared on the stalled listener's own control endpoint.
  HttpRequest clear = to("https", "/_stage/faults");
  clear.method = "POST";
  clear.body = R"({"/setup.exe": null})";
  // The request that ends the stall has to get through the very listener that holds the downloads.
  EXPECT_EQ(perform(clear).status, 200);
  for (auto& download : downloads) {
    // Five seconds is well below the client's 30 s limit, so a download that is ready here was
    // released and did not time out.
    ASSERT_EQ(download.wait_for(5s), std::future_status::ready) << "clearing the fault should end the download";
    const HttpResult result = download.get();
    EXPECT_EQ(result.code, CURLE_OK);
    EXPECT_EQ(result.body, pattern(kSeed, 0, kSize));
  }
  // The pool is back to its size and still serves.
  EXPECT_EQ(perform(to("https", "/_stage/health")).status, 200);
}

}  // namespace
}  // namespace stage_test
