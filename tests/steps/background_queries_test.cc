// The main window's background queries against the stage: the asynchronous download
// information, the sub-programs' URLs and the cross-end check.
#include <gtest/gtest.h>

#include "support/log_capture.h"
#include "config/configure.h"
#include "stage/stage.h"
#include "support/scoped_environment.h"
#include "support/temp_dir.h"
#include "steps/async_download_info.h"
#include "steps/cross_end_check.h"
#include "steps/libcurl_text_fetch.h"
#include "steps/sub_program_info.h"
#include "steps/verification_alert.h"

namespace {

using stage::DownloaderAnswer;

// The thread functions of the background queries are called directly here, so each has returned
// before its results are checked. SetUp starts the stage and sets the environment variables it
// asks for; a test then chooses the stage's answers, fills a query struct with a fetch and a wait
// of zero, and compares the recorded requests, the changed objects and the log. Loops that count
// requests clear them first, so that a count belongs to one case. The last test needs no stage,
// because it checks plain string functions.
class BackgroundQueriesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    // A fatal failure in SetUp keeps the test body from running, so no query is sent when the
    // stage did not start.
    ASSERT_EQ(stage_.start(&error), stage::kStarted) << error;
    for (const auto& line : stage_.environment()) env_.set(line.name, line.value);
  }

  TextFetch fetch() const { return libcurlTextFetch(false); }

  // Registers a good answer with a single field. The key is the software id, followed by "/2" for
  // requests that carry package_type=2: "303/2" answers SoftWareID=303&package_type=2.
  void answerDownloader(const std::string& key, const std::string& downloadUrl) {
    stage_.setDownloader(key, {DownloaderAnswer::Kind::Document, 200, {{"Download_url", downloadUrl}}, "", ""});
  }

  // Members are destroyed in reverse order, so the stage goes before the folder and the
  // environment it was used with.
  testing_support::ScopedEnvironment env_;
  testing_support::TempDir folder_;
  stage::Stage stage_;
};

TEST_F(BackgroundQueriesTest, AsyncAnswerIsParsedUnlessTheInstallStarted) {
  answerDownloader("327", "https://www.corvane.com/wayloft.exe");
  for (bool started : {false, true}) {
    LogCapture log;
    CConfigure configure(327, 1033, 336);
    // info holds pointers to the flag and to configure, so both are declared before it and outlive
    // the call.
    std::atomic<bool> installStarted = started;
    AsyncDownloadInfo info{&configure, &installStarted, {}, std::chrono::milliseconds(0)};
    info.query.fetch = fetch();
    info.query.programFolder = folder_.path();
    EXPECT_EQ(AsyncGetCbsInfoThreadFunc(info), 0);
    // The answer's text is kept in both runs. The flag decides only whether it is parsed, so with
    // started true the state stays kNotLoaded and Download_url stays empty.
    EXPECT_TRUE(configure.downloadInfoXmlText()) << started;
    EXPECT_EQ(configure.loadState, started ? CConfigure::kNotLoaded : CConfigure::kLoaded);
    EXPECT_EQ(configure.Download_url, started ? "" : "https://www.corvane.com/wayloft.exe");
    const auto lines = log.messages();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), " GetDownloaderInfo(Async) abandon"), started ? 1 : 0);
  }
}

TEST_F(BackgroundQueriesTest, SubProgramsOfBuilds277And278) {
  answerDownloader("302", "https://dl.corvane.com/kits/pellmont_kit.exe");
  answerDownloader("304", "https://dl.corvane.com/kits/tansy_kit.exe");
  answerDownloader("303/2", "https://dl.corvane.com/kits/pellmont_kit_64.exe");
  answerDownloader("305/2", "https://dl.corvane.com/kits/tansy_kit_64.exe");
  // The k-th query belongs to the k-th file. Build 277 without wow64 asks for 302 and 304; build
  // 278 with wow64 asks for 303 and 305 and adds package_type=2.
  struct Case {
    int build;
    bool wow64;
    std::vector<std::string> queries;
    std::vector<std::string> files;
  } cases[] = {
      {277, false,
       {"LanguageId=1033&SoftWareID=302&SiteID=1", "LanguageId=1033&SoftWareID=304&SiteID=1"},
       {"pellmont_kit.exe", "tansy_kit.exe"}},
      {278, true,
       {"LanguageId=1033&SoftWareID=303&SiteID=1&package_type=2", "LanguageId=1033&SoftWareID=305&SiteID=1&package_type=2"},
       {"pellmont_kit_64.exe", "tansy_kit_64.exe"}},
  };
  for (const Case& c : cases) {
    stage_.clearRequests();
    SubProgramLists lists;
    lists.setNames({"Pellmont Kit", "Tansy Kit"});
    SubProgramQuery query{c.build, c.wow64, folder_.path().string(), &lists, fetch(), std::chrono::milliseconds(0)};
    EXPECT_EQ(GetSubProgramInfoThreadFunc(query), 0);
    const auto requests = stage_.requestsTo("/queryDownloader");
    // The loop below indexes the requests, so a wrong count has to end the test here.
    ASSERT_EQ(requests.size(), 2u);
    for (std::size_t k = 0; k < 2; ++k) {
      EXPECT_EQ(requests[k].query, c.queries[k]);
      EXPECT_EQ(lists.entry(k)->url, "https://dl.corvane.com/kits/" + c.files[k]);
      // The local path is the program folder joined with the last part of the URL:
      // ".../kits/tansy_kit.exe" is to be saved as tansy_kit.exe in folder_.
      EXPECT_EQ(lists.entry(k)->path, (folder_.path() / c.files[k]).string());
    }
    EXPECT_TRUE(lists.complete());

    // "Try again" after a complete run asks nothing.
    stage_.clearRequests();
    // query still points to the lists filled above, which is how the second run can tell that
    // nothing is left to ask.
    GetSubProgramInfoThreadFunc(query);
    EXPECT_TRUE(stage_.requestsTo("/queryDownloader").empty());
  }
}

TEST_F(BackgroundQueriesTest, SubProgramWithoutUsableAnswerStaysEmptyAfterThreeAttempts) {
  answerDownloader("302", "https://dl.corvane.com/kits/");  // no file name
  stage_.setDownloader("304", {DownloaderAnswer::Kind::ErrorPage, 502, {}, "", ""});
  SubProgramLists lists;
  lists.setNames({"Pellmont Kit", "Tansy Kit"});
  LogCapture log;
  GetSubProgramInfoThreadFunc({277, false, folder_.path().string(), &lists, fetch(), std::chrono::milliseconds(0)});
  // Two sub-programs with three attempts each make six requests, although the first one was
  // answered with a document: a URL without a file name counts as a failed attempt.
  EXPECT_EQ(stage_.requestsTo("/queryDownloader").size(), 6u);
  EXPECT_EQ(lists.entry(0)->url, "");
  EXPECT_EQ(lists.entry(1)->path, "");
  EXPECT_FALSE(lists.complete());
  const auto lines = log.messages();
  EXPECT_EQ(lines.front(), " GetSubProgram1 begin: 0/3");
  // Attempts are numbered from 0, so "2/3" is the third and last one.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), " GetSubProgram2 begin: 2/3"), 1);

  // Other builds have no sub-programs.
  stage_.clearRequests();
  // The lists are still incomplete at this point, so the missing requests are due to the build
  // number and not to finished entries.
  GetSubProgramInfoThreadFunc({327, false, folder_.path().string(), &lists, fetch(), std::chrono::milliseconds(0)});
  EXPECT_TRUE(stage_.requestsTo("/queryDownloader").empty());
}

TEST_F(BackgroundQueriesTest, CrossEndStatusDecidesTheTracking) {
  // queries is the number of requests expected. The last program name has no underscore and so no
  // id, which switches the tracking off without asking.
  struct Case {
    std::string programPath;
    std::optional<stage::CrossEndAnswer> answer;
    bool expected;
    std::size_t queries;
  } cases[] = {
      {"/opt/x/wayloft_setup_a1b2.exe", stage::CrossEndAnswer{200, ""}, true, 1},
      {"/opt/x/wayloft_setup_a1b2.exe", stage::CrossEndAnswer{403, ""}, false, 1},
      {"/opt/x/wayloft_setup_a1b2.exe", stage::CrossEndAnswer{200, "{\"status\":200}"}, false, 1},
      {"/opt/x/wayloft_setup_a1b2.exe", stage::CrossEndAnswer{200, "<html>oops</html>"}, false, 1},
      {"/opt/x/wayloftsetup.exe", std::nullopt, false, 0},
  };
  for (const Case& c : cases) {
    stage_.clearRequests();
    if (c.answer) stage_.setCrossEnd("*", *c.answer);
    // The flag starts as true, so a false afterwards can only come from the function.
    std::atomic<bool> enabled = true;
    LogCapture log;
    VerifyCrossEndIdThreadFunc({c.programPath, folder_.path(), 336, &enabled, fetch(), std::chrono::milliseconds(0)});
    EXPECT_EQ(enabled, c.expected) << c.programPath << " " << (c.answer ? c.answer->body : "");
    const auto requests = stage_.requestsTo("/download/checkCross");
    ASSERT_EQ(requests.size(), c.queries);
    if (c.queries) {
      // The id is the part of the file name between the underscore and the extension:
      // wayloft_setup_a1b2.exe gives a1b2.
      EXPECT_EQ(requests[0].query, "cross_end_id=a1b2");
    }
    EXPECT_EQ(log.messages().back(), std::string(" Verify CEI step4: ") + (c.expected ? "1" : "0"));
  }

  // Unreachable: the tracking stays on.
  stage_.stop();
  std::atomic<bool> enabled = true;
  // No answer is treated differently from an unusable one: the HTML page above switched the
  // tracking off, a stopped server does not.
  VerifyCrossEndIdThreadFunc({"/opt/x/w_a1b2.exe", folder_.path(), 336, &enabled, fetch(), std::chrono::milliseconds(0)});
  EXPECT_TRUE(enabled);
}

TEST_F(BackgroundQueriesTest, VerificationAlertNamesTheFailedChecks) {
  struct Case {
    bool md5Failed, signatureFailed;
    std::string body;
  } cases[] = {
      {true, true, "pid=327&type=2&exception_code=MD5_Hash_Check_Fail_Cfg1"},
      {true, false, "pid=327&type=2&exception_code=MD5_Check_Fail_Cfg1"},
      {false, true, "pid=327&type=2&exception_code=Hash_Check_Fail_Cfg1"},
  };
  for (const Case& c : cases) {
    stage_.clearRequests();
    LogCapture log;
    EXPECT_EQ(sendVerificationAlert(327, 1, c.md5Failed, c.signatureFailed), 0);
    const auto alerts = stage_.requestsTo("/api/exception/send");
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].method, "POST");
    EXPECT_EQ(alerts[0].body, c.body);
    EXPECT_EQ(log.messages().back(),
              " Send error report: " + c.body + ", response is {\"status\":200,\"message\":\"ok\"}, return 0");
  }
  // With no failed check there is nothing to report, and the body is empty.
  EXPECT_EQ(verificationAlertBody(327, 2, false, false), "");
}

TEST(CrossEndId, FromTheProgramsFileName) {
  EXPECT_EQ(crossEndId("/opt/x/wayloft_setup_a1b2.exe"), "a1b2");
  EXPECT_EQ(crossEndId("C:\\dl\\setup_z9.exe"), "z9");
  // The underscore belongs to the folder, and only the file name is searched.
  EXPECT_EQ(crossEndId("/opt/x_y/setup.exe"), std::nullopt);
  EXPECT_EQ(crossEndId("/opt/x/setup_id"), std::nullopt);
  // A dot before the underscore does not end an id; like the name without any dot above, this
  // gives none.
  EXPECT_EQ(crossEndId("/opt/x/set.up_id"), std::nullopt);
  // The URL for an empty id serves as the prefix to cut off, so only the encoding of the id is
  // compared: blank, & and = become %20, %26 and %3D.
  EXPECT_EQ(crossEndCheckUrl("a b&c=d", false, 336).substr(crossEndCheckUrl("", false, 336).size()), "a%20b%26c%3Dd");
  // The marker picks the China server, over TLS like every other choice.
  for (const auto& [marker, site] : {std::pair{true, 336}, std::pair{false, 54}, std::pair{false, 336}}) {
    EXPECT_EQ(crossEndCheckUrl("x", marker, site).rfind("https://", 0), 0u) << marker << " " << site;
  }
  // In these cases the number counts when a comma follows, with blanks allowed around it. The
  // second text is not even complete JSON and still gives 403, while a closing brace right after
  // the number gives nothing.
  EXPECT_EQ(crossEndStatus("{\"status\":200,\"m\":1}"), 200);
  EXPECT_EQ(crossEndStatus("{\"status\": 403 ,"), 403);
  EXPECT_EQ(crossEndStatus("{\"status\":200}"), std::nullopt);
}

}  // namespace
