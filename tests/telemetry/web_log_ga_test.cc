// The two Google Analytics hits and the data report of the web-log component, as the stage
// records them.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "web_log_stage_test.h"
#include "support/temp_dir.h"
#include "telemetry/web_log.h"

namespace {

using testing_support::readFile;
using testing_support::writeFile;

class WebLogGaTest : public WebLogStageTest {};

TEST_F(WebLogGaTest, UniversalHitCarriesEveryValueUnencodedAndNeedsAGif) {
  weblog::WebLog webLog(webLogEnvironment());
  EXPECT_EQ(webLog.ReportGaEvent("UA-1-1", "Downloader", "2.7.11.1", "Download", "1.Launch", "",
                                 "&cd1=2.7.11.1&cd5=United States"),
            0);
  const auto hits = requestsTo("/collect");
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].method, "POST");
  EXPECT_EQ(hits[0].scheme, "http");
  // The cid is the fixed client id from webLogEnvironment(). The last argument is appended as it
  // stands, so it brings its own leading "&", and the space in "United States" stays a space.
  EXPECT_EQ(hits[0].body,
            "v=1&tid=UA-1-1&cid=5A1B2C3D00155D01C0DE&t=event&ec=Download&ea=1.Launch&el=&an=Downloader"
            "&av=2.7.11.1&cd1=2.7.11.1&cd5=United States");
}

TEST_F(WebLogGaTest, UniversalHitRefusesMissingArgumentsAndJudgesTheAnswer) {
  weblog::WebLog webLog(webLogEnvironment());
  // Empty and null arguments are turned down before a request is made, as the empty record below
  // shows. An empty label is allowed, as in the test above.
  EXPECT_EQ(webLog.ReportGaEvent("UA-1-1", "Downloader", "", "c", "a", "l", "&cd1=x"), -2);
  EXPECT_EQ(webLog.ReportGaEvent("UA-1-1", "Downloader", "1.0", "c", "a", "l", nullptr), -2);
  EXPECT_EQ(webLog.ReportGaEvent(nullptr, "Downloader", "1.0", "c", "a", "l", "&cd1=x"), -2);
  EXPECT_TRUE(requestsTo("/collect").empty());

  struct Case {
    int status;
    std::string body;
    int expected;
  } cases[] = {{200, "not a picture", -3}, {200, "", -1}, {500, "GIF89a", -1}};
  // A good status is needed as well as a good body: 500 fails with -1 even though its body is a
  // GIF header. With 200, an empty body gives -1 and text that is not a GIF gives -3.
  for (const Case& answer : cases) {
    stage_.setAnswer("/collect", {answer.status, answer.body, "text/plain", stage::Service::GaCollect});
    EXPECT_EQ(webLog.ReportGaEvent("UA-1-1", "Downloader", "1.0", "c", "a", "l", "&cd1=x"), answer.expected)
        << answer.status << " " << answer.body;
  }
}

TEST_F(WebLogGaTest, Ga4HitSendsEverythingInTheEncodedQueryAndNeeds204) {
  weblog::WebLog webLog(webLogEnvironment());
  EXPECT_EQ(webLog.ReportGa4Event("&tid=G-1&ep.cv_label=a b/c&ep.cd5=United States"), 0);
  const auto hits = requestsTo("/g/collect");
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].method, "POST");
  EXPECT_EQ(hits[0].scheme, "https");
  EXPECT_EQ(hits[0].bodySize, 0u);
  // The parameter string is encoded as one piece: the space becomes %20 and the slash %2f, while &
  // and = stay and keep the pairs apart.
  EXPECT_EQ(hits[0].query,
            "v=2&_ss=1&_c=1&sid=1677653616&cid=5A1B2C3D00155D01C0DE&tid=G-1&ep.cv_label=a%20b%2fc"
            "&ep.cd5=United%20States");

  // Empty parameters send nothing, so the total of two below is the first hit and the one answered
  // with 200 instead of 204.
  EXPECT_EQ(webLog.ReportGa4Event(""), -2);
  stage_.setAnswer("/g/collect", {200, "", "text/plain", stage::Service::Ga4Collect});
  EXPECT_EQ(webLog.ReportGa4Event("&tid=G-1"), -1);
  EXPECT_EQ(requestsTo("/g/collect").size(), 2u);
}

TEST_F(WebLogGaTest, ProxyTxtFirstWordIsUsedEvenAfterABlankLine) {
  // The GA endpoint names a port nothing listens on; only the proxy (the stage) can answer.
  env_.set("WAYLOFT_GA_COLLECT_URL", "http://127.0.0.1:9/collect");
  writeFile(workingFolder() / "proxy.txt", "\n   \n" + stage_.baseUrl("http").substr(7) + "  ignored\n");
  weblog::WebLog webLog(webLogEnvironment());
  // The stage is no proxy: it records the proxied request (absolute target) and refuses it.
  webLog.ReportGaEvent("UA-1-1", "Downloader", "1.0", "c", "a", "", "&cd1=x");
  const auto all = stage_.requests();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].method, "POST");
  EXPECT_EQ(all[0].target, "http://127.0.0.1:9/collect");
}

TEST_F(WebLogGaTest, FailedPostsAreWrittenToTheFailureLog) {
  env_.set("WAYLOFT_GA_COLLECT_URL", "http://127.0.0.1:9/collect");
  std::filesystem::create_directories(programFolder() / "Logs");
  weblog::WebLog webLog(webLogEnvironment());
  EXPECT_EQ(webLog.ReportGaEvent("UA-1-1", "Downloader", "1.0", "c", "a", "", "&cd1=x"), -1);
  const std::string log = readFile(programFolder() / "Logs" / ".log");
  // regex_match must cover the whole file, so exactly one line is expected. Month, day and time
  // parts may have one digit or two.
  EXPECT_TRUE(std::regex_match(log, std::regex(R"(\[\d{4}/\d{1,2}/\d{1,2}-\d{1,2}:\d{1,2}:\d{1,2}\] )"
                                               R"(Failed to perform request \[7\]\n)")))
      << log;
}

TEST_F(WebLogGaTest, DataReportGoesToTheCollectorOrTheTestCollector) {
  weblog::WebLog webLog(webLogEnvironment());
  EXPECT_EQ(webLog.SoftDataReport(R"({"pid": 7, "event_action": "install"})"), 0);
  auto reports = requestsTo("/collect");
  ASSERT_EQ(reports.size(), 1u);
  // The universal hit uses the same path, so the listener's name is what shows that the report
  // reached the collector.
  EXPECT_EQ(reports[0].listener, "collector");
  EXPECT_EQ(reports[0].header("Content-Type"), "application/json; charset=utf-8");
  EXPECT_NE(reports[0].body.find("\"event_action\" : \"install\""), std::string::npos) << reports[0].body;
  EXPECT_NE(reports[0].body.find("\"mac\" : \"00155D01C0DE\""), std::string::npos);
  EXPECT_NE(reports[0].body.find("\"os_version\" : \"Windows 10 x64\""), std::string::npos);
  // Asking for the session id again must give the value already sent, so it has to stay the same
  // between these calls.
  EXPECT_NE(reports[0].body.find("\"session_id\" : \"" + weblog::reportSessionId() + "\""), std::string::npos);
  EXPECT_EQ(weblog::reportSessionId().size(), 32u);

  // An empty file named "test" in the working folder moves the next report from /collect to
  // /collector. The WebLog already exists, so the file is looked for after construction.
  writeFile(workingFolder() / "test", "");
  EXPECT_EQ(webLog.SoftDataReport("not json at all"), 0);
  EXPECT_EQ(requestsTo("/collector").size(), 1u);
}

}  // namespace
