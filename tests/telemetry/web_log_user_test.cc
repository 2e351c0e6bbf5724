// The user identity, the log-server bootstrap, the log server's queries, the log report and
// the feedback ticket of the web-log component, against the stage.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <regex>
#include <thread>

#include "platform/registry.h"
#include "web_log_stage_test.h"
#include "telemetry/web_log.h"

namespace {

// The tests read and write the stored identity directly through this path, so it has to name the
// same key as the environment's identityKey, which SetUp deletes.
const platform::RegistryKeyPath kIdentityKey{platform::RegistryRoot::LocalMachine, "SOFTWARE\\GuidGuidold"};

class WebLogUserTest : public WebLogStageTest {
 protected:
  stage::CannedAnswer logServerAnswer(std::string body, int status = 200) const {
    return {status, std::move(body), "text/plain", stage::Service::LogServer};
  }
};

TEST_F(WebLogUserTest, FirstRunCreatesTheUserAndLaterRunsReuseIt) {
  const char* guid = nullptr;
  const char* userId = nullptr;
  std::string createdGuid;
  {
    // Each block makes its own WebLog, which stands for one run of the program; the stored
    // registry record carries the identity from run to run.
    weblog::WebLog webLog(webLogEnvironment());
    EXPECT_EQ(webLog.InitUser(&guid, &userId), 0);
    createdGuid = guid;
    EXPECT_TRUE(std::regex_match(createdGuid, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}")))
        << createdGuid;
    EXPECT_STREQ(userId, "1001");
    EXPECT_EQ(platform::readRegistryString(kIdentityKey, "guid"), createdGuid);
    EXPECT_EQ(platform::readRegistryString(kIdentityKey, "user_id"), "1001");
    // With no stored GUID there is nobody to ask the log server about, so the first run makes no
    // /QueryUser request.
    EXPECT_TRUE(requestsTo("/QueryUser").empty());
    EXPECT_EQ(requestsTo("/csv").size(), 1u);
  }
  {
    // The log server knows the user: its answer is the user id; nothing is written.
    weblog::WebLog webLog(webLogEnvironment());
    EXPECT_EQ(webLog.InitUser(&guid, &userId), 0);
    EXPECT_EQ(guid, createdGuid);
    EXPECT_STREQ(userId, "20001");
    const auto queries = requestsTo("/QueryUser");
    // The stage's record is not cleared between the blocks, so this counts both runs.
    ASSERT_EQ(queries.size(), 1u);
    EXPECT_EQ(queries[0].param("guid"), createdGuid);
    // The server's 20001 goes to the caller, while the record keeps the 1001 of the first run.
    EXPECT_EQ(platform::readRegistryString(kIdentityKey, "user_id"), "1001");
  }
  {
    // An empty answer: the stored GUID stays, the user is made again locally.
    stage_.setAnswer("/QueryUser", logServerAnswer(""));
    weblog::WebLog webLog(webLogEnvironment());
    EXPECT_EQ(webLog.InitUser(&guid, &userId), 0);
    EXPECT_EQ(guid, createdGuid);
    EXPECT_STREQ(userId, "1001");
  }
}

TEST_F(WebLogUserTest, AnUnwritableRecordKeepsTheIdentityForThisRunAndLogsIt) {
  // The hives' folder lies under a plain file: nothing can be read or written there.
  const std::filesystem::path blocker = workingFolder() / "not-a-folder";
  { std::ofstream(blocker) << "x"; }
  // Replaces the folder that SetUp chose. A directory cannot be made beneath a plain file,
  // whatever rights the test runs with.
  env_.set("WAYLOFT_REGISTRY_DIR", (blocker / "registry").string());
  std::filesystem::create_directories(programFolder() / "Logs");
  weblog::WebLog webLog(webLogEnvironment());
  const char* guid = nullptr;
  const char* userId = nullptr;
  EXPECT_EQ(webLog.InitUser(&guid, &userId), 0);
  EXPECT_EQ(std::string(guid).size(), 36u);
  EXPECT_STREQ(userId, "1001");
  std::ifstream file(programFolder() / "Logs" / ".log");
  const std::string log((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // InitUser returned 0, so the log is where the failed write shows.
  EXPECT_NE(log.find("] Failed to store the user identity\n"), std::string::npos) << log;
}

TEST_F(WebLogUserTest, UnreachableLogServerLeavesTheIdentityUnset) {
  // ASSERT, because without a stored identity InitUser would take the first-run path and send no
  // /QueryUser request.
  ASSERT_TRUE(platform::writeRegistryString(kIdentityKey, "guid", "11111111-2222-3333-4444-555555555555"));
  ASSERT_TRUE(platform::writeRegistryString(kIdentityKey, "user_id", "77"));
  stage_.setAnswer("/QueryUser", logServerAnswer("down", 503));
  weblog::WebLog webLog(webLogEnvironment());
  const char* guid = nullptr;
  const char* userId = nullptr;
  // The return value is 0 even though no identity was obtained, so a caller has to look at the
  // strings to tell.
  EXPECT_EQ(webLog.InitUser(&guid, &userId), 0);
  EXPECT_STREQ(guid, "");
  EXPECT_STREQ(userId, "");
  // A 503 is tried three times before InitUser gives up.
  EXPECT_EQ(requestsTo("/QueryUser").size(), 3u);
}

// The exit event goes out while start-up still waits on a silent log server: the analytics
// hits never queue behind the identity's requests.
TEST_F(WebLogUserTest, AnalyticsHitsNeverWaitBehindTheIdentitysRequests) {
  ASSERT_TRUE(platform::writeRegistryString(kIdentityKey, "guid", "11111111-2222-3333-4444-555555555555"));
  ASSERT_TRUE(platform::writeRegistryString(kIdentityKey, "user_id", "77"));
  stage::Faults silent;
  silent.stallAfterBytes = 0;
  stage_.setFaults("/QueryUser", silent);
  weblog::WebLog webLog(webLogEnvironment());
  // Written by the start-up thread and read by the test's thread, hence atomic.
  std::atomic<bool> identified{false};
  std::thread startUp([&] {
    const char* guid = nullptr;
    const char* userId = nullptr;
    webLog.InitUser(&guid, &userId);
    identified = true;
  });
  // Waits at most 1000 times 10 ms, about 10 seconds, for the identity request to arrive; from
  // then on InitUser is held by the silent server while the hits below go out.
  for (int i = 0; i < 1000 && requestsTo("/QueryUser").empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(requestsTo("/QueryUser").empty());  // not ASSERT: the thread must be joined

  EXPECT_EQ(webLog.ReportGaEvent("UA-1-1", "Downloader", "2.7.11.1", "CrashRate", "Close", "", "&cd1=x"), 0);
  EXPECT_EQ(webLog.ReportGa4Event("&tid=G-1&ep.cv_action=Close"), 0);
  // Has to come before clearAllFaults(): still false here means that both hits finished while
  // InitUser was waiting.
  EXPECT_FALSE(identified);
  stage_.clearAllFaults();
  // The thread uses webLog and identified by reference, so it must end before they go out of
  // scope.
  startUp.join();
}

TEST_F(WebLogUserTest, BootstrapFileNamesTheLogServer) {
  weblog::WebLogEnvironment environment = webLogEnvironment();
  environment.logServer = "https://built-in.example.test";
  weblog::WebLog webLog(environment);
  // In order, on one object: an address is taken (without its line end), an unreachable file
  // keeps it after three attempts, a text without "http" restores the built-in address.
  struct Step {
    stage::CannedAnswer bootstrap;
    std::string expectedBase;
    std::size_t attempts;
  } steps[] = {
      {logServerAnswer("https://logs.example.test\n"), "https://logs.example.test", 1},
      {logServerAnswer("gone", 404), "https://logs.example.test", 3},
      {logServerAnswer("none"), "https://built-in.example.test", 1},
  };
  // The steps share one WebLog and their order matters: the second expects the address taken in
  // the first. clearRequests() limits the attempt count to the current step.
  for (const Step& step : steps) {
    stage_.clearRequests();
    stage_.setAnswer("/downloads/service/softwarelog.txt", step.bootstrap);
    webLog.InitUser(nullptr, nullptr);
    EXPECT_EQ(webLog.logServerBaseForTesting(), step.expectedBase) << step.bootstrap.body;
    EXPECT_EQ(requestsTo("/downloads/service/softwarelog.txt").size(), step.attempts) << step.bootstrap.body;
  }
}

TEST_F(WebLogUserTest, QueriesPrintIdsWithEightDigits) {
  weblog::WebLog webLog(webLogEnvironment());
  webLog.InitUser(nullptr, nullptr);
  const char* answer = nullptr;
  EXPECT_EQ(webLog.QueryTools(&answer, 42, 1033), 0);
  EXPECT_STREQ(answer, "ok");
  EXPECT_EQ(webLog.QueryDownloader(&answer, 327, 1033, 336), 0);
  ASSERT_EQ(requestsTo("/QueryTools").size(), 1u);
  // 42 is padded to 00000042, and the language goes first although the call names it after the
  // software id.
  EXPECT_EQ(requestsTo("/QueryTools")[0].query, "LanguageId=00001033&SoftWareID=00000042");
  ASSERT_EQ(requestsTo("/QueryDownloader").size(), 1u);
  EXPECT_EQ(requestsTo("/QueryDownloader")[0].query, "LanguageId=00001033&SoftWareID=00000327&SiteID=00000336");

  // An id of 0 is refused without a request, and after such a refusal the answer is an empty
  // string, not a null pointer.
  EXPECT_EQ(webLog.QueryTools(&answer, 0, 1033), -1);
  EXPECT_EQ(webLog.QueryDownloader(&answer, 327, 1033, 0), -1);
  EXPECT_STREQ(answer, "");
  stage_.setAnswer("/QueryTools", logServerAnswer("busy", 500));
  EXPECT_EQ(webLog.QueryTools(&answer, 42, 1033), -1);
  // One request from the successful query and three attempts at the one answered with 500.
  EXPECT_EQ(requestsTo("/QueryTools").size(), 4u);
}

TEST_F(WebLogUserTest, ReportLogFormEncodesTheContentAndSendsTheUsersAddress) {
  weblog::WebLog webLog(webLogEnvironment());
  webLog.InitUser(nullptr, nullptr);
  EXPECT_EQ(webLog.ReportLog(0, "a@b.test", "x", "u1"), -1);
  EXPECT_EQ(webLog.ReportLog(5, "a@b.test", "disk full / retry=1&x", "u1"), 0);
  const auto reports = requestsTo("/ReportLog");
  ASSERT_EQ(reports.size(), 1u);
  // Content is form-encoded, so its / = & become %2F %3D %26 and cannot split the query, while
  // Email keeps its @. The user id is the one that InitUser obtained above.
  EXPECT_EQ(reports[0].query,
            "USER_ID=1001&SoftWareID=00000005&Email=a@b.test&OutIP=127.0.0.1"
            "&Content=disk+full+%2F+retry%3D1%26x&UploadID=u1");
  // An empty body counts as failure even with status 200.
  stage_.setAnswer("/ReportLog", logServerAnswer(""));
  EXPECT_EQ(webLog.ReportLog(5, "a@b.test", "x", "u1"), -1);
}

TEST_F(WebLogUserTest, FeedbackNeedsTheServicesConfirmation) {
  weblog::WebLog webLog(webLogEnvironment());
  EXPECT_EQ(webLog.Feedback(0, "1.0", "a@b.test", "s", "c", "l"), -1);
  EXPECT_EQ(webLog.Feedback(3, "1.0", "a@b.test", "s", "", "l"), -1);
  EXPECT_TRUE(requestsTo("/api/v1/ticket/feedback").empty());

  EXPECT_EQ(webLog.Feedback(3, "2.7", "a@b.test", "Subject", "It works", "log9"), 0);
  const auto tickets = requestsTo("/api/v1/ticket/feedback");
  ASSERT_EQ(tickets.size(), 1u);
  // Values go out unencoded, so "It works" keeps its space, and the product id is padded to eight
  // digits.
  EXPECT_EQ(tickets[0].body,
            "product_id=00000003&useremail=a@b.test&content=It works&log_id=log9&version=2.7&subject=Subject");
  // HTTP says 200 but the JSON status says 500, and the JSON decides.
  stage_.setAnswer("/api/v1/ticket/feedback",
                   {200, "{\"status\":500}", "application/json", stage::Service::FeedbackService});
  EXPECT_EQ(webLog.Feedback(3, "2.7", "a@b.test", "Subject", "It works", "log9"), -1);
}

}  // namespace
