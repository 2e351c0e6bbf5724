// The query for the <Downloader> document against the stage, and the document's mapping onto
// CConfigure.
#include <gtest/gtest.h>

#include <memory>

#include "config/configure.h"
#include "config/download_info_query.h"
#include "stage_text_fetch.h"
#include "support/log_capture.h"
#include "stage/stage.h"
#include "support/scoped_environment.h"
#include "support/temp_dir.h"

namespace {

struct RecordedEvent {
  std::string category, action, label;
  bool synchronous;
};

// Keeps the events in the order they come, so that tests can check their number and texts. A query
// holds a plain pointer to the sink, which must therefore outlive it.
class RecordingSink : public EventSink {
 public:
  int sendEvent(const std::string& category, const std::string& action, const std::string& label,
                bool synchronous) override {
    events.push_back({category, action, label, synchronous});
    return 0;
  }
  std::vector<RecordedEvent> events;
};

class DownloadInfoQueryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    // When this assertion fails, GoogleTest skips the test body, so no test runs against a stage
    // that is not there.
    ASSERT_EQ(stage_.start(&error), stage::kStarted) << error;
    // The stage names its variables once it has started; they direct the queries to it and not to
    // the real servers.
    for (const auto& line : stage_.environment()) env_.set(line.name, line.value);
    stage_.setDownloader("327", {stage::DownloaderAnswer::Kind::Document, 200,
                                 {{"Md5", "ab"}, {"Download_url", "https://h/a.exe"}}, "", ""});
    // This answer has no Download_url, so parsing it would not load the record. The one test that
    // queries with wow64 set only fetches.
    stage_.setDownloader("327/2", {stage::DownloaderAnswer::Kind::Document, 200, {{"Md5", "64"}}, "", ""});
  }

  // A query whose surroundings all belong to the fixture: the fetch accepts the stage's
  // certificate through its CA file, the marker is looked for in a temporary folder, and the
  // events go to sink_. It must not be used after the fixture is gone.
  DownloadInfoQuery query(bool wow64) {
    DownloadInfoQuery q;
    q.fetch = stageTextFetch(stage_.tls().caFile.string());
    q.wow64 = wow64;
    q.programFolder = folder_.path();
    q.events = &sink_;
    return q;
  }

  testing_support::ScopedEnvironment env_;
  testing_support::TempDir folder_;
  RecordingSink sink_;
  // Declared last and so destroyed first, while the environment and the folder are still in place.
  stage::Stage stage_;
};

// The marker beside the program picks the update server over the China one, never plain HTTP:
// a file a web page can drop into the download folder must not take TLS away from the answer
// that names the program to run.
TEST_F(DownloadInfoQueryTest, ServerSchemeAndSuffixFollowMarkerSiteAndBitness) {
  // The marker and wow64 act separately: the marker changes the server, wow64 adds package_type=2.
  // SoftWareID carries the record's Downloader_id, 327, not its Software_id.
  struct Case {
    int siteId;
    bool wow64;
    bool marker;
    std::string scheme;
    std::string query;
    std::string logLabel;
  } cases[] = {
      {336, true, false, "https", "LanguageId=1033&SoftWareID=327&SiteID=336&package_type=2", "com"},
      {336, false, false, "https", "LanguageId=1033&SoftWareID=327&SiteID=336", "com"},
      {54, false, false, "https", "LanguageId=1033&SoftWareID=327&SiteID=54", "cn"},
      {54, false, true, "https", "LanguageId=1033&SoftWareID=327&SiteID=54", "cn"},
      {336, false, true, "https", "LanguageId=1033&SoftWareID=327&SiteID=336", "cn"},
  };
  for (const Case& c : cases) {
    LogCapture log;
    // Requests of the cases before would otherwise be counted in the check for exactly one.
    stage_.clearRequests();
    // Made anew for each case, so that the changed China server does not carry over to the next
    // one.
    testing_support::ScopedEnvironment servers;
    if (c.marker) {
      // Only the update server answers: the marker must lead there, and over TLS.
      servers.set("WAYLOFT_CHINA_UPDATE_SERVER", "127.0.0.1:1");
      // The file is empty: its being there is what counts, not its content.
      testing_support::writeFile(folder_ / kDownloaderMarkerFile, "");
    }
    CConfigure configure(327, 1033, c.siteId);
    // The first argument asks for the synchronous form, which shows as "Sync" in the log and in
    // the event's action.
    EXPECT_EQ(configure.getDownloadInfoXml(true, query(c.wow64)), 1);
    const auto requests = stage_.requestsTo("/queryDownloader");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].scheme, c.scheme);
    EXPECT_EQ(requests[0].query, c.query);
    // The logged 0 and the answered 1 both stand for success here: the line gives the result of
    // the fetch, the method whether a document was stored. The label is "cn" for a China site or
    // with the marker, even though the marker leads to the update server.
    EXPECT_EQ(log.messages(), (std::vector<std::string>{" GetDownloaderInfo(Sync)...",
                                                        " GetDownloaderInfo(Sync, " + c.logLabel + ") return 0"}));
    // The folder is shared by all the cases, so a marker left behind would change the next one.
    // For a case without a marker this removes nothing and does not throw.
    std::filesystem::remove(folder_ / kDownloaderMarkerFile);
  }
}

TEST(DownloadInfoUrl, ChinaSitesUseTheChinaServerUnlessTheMarkerSaysOtherwise) {
  testing_support::ScopedEnvironment env;
  env.set("WAYLOFT_UPDATE_SERVER", "update.test").set("WAYLOFT_CHINA_UPDATE_SERVER", "china.test");
  for (int site : {118, 127, 133, 54, 93, 290})
    EXPECT_EQ(downloadInfoUrl({1033, 327, site}, false, false).url.substr(0, 19), "https://china.test/") << site;
  // Site 54 is in the China list above, yet with the marker the URL names the update server.
  EXPECT_EQ(downloadInfoUrl({1033, 327, 54}, true, true).url,
            "https://update.test/queryDownloader?LanguageId=1033&SoftWareID=327&SiteID=54&package_type=2");
  EXPECT_EQ(downloadInfoUrl({1033, 327, 336}, false, false).url.substr(0, 20), "https://update.test/");
}

TEST_F(DownloadInfoQueryTest, AnswerIsCutStoredAndParsed) {
  // Text stands before and after the document on purpose; the answer as a whole is not well-formed
  // XML.
  stage_.setDownloader("327", {stage::DownloaderAnswer::Kind::Document, 200,
                               {{"Md5", "ab"}, {"Download_url", "https://h/a.exe"}}, "<?xml version=\"1.0\"?>junk",
                               "trailing <b>html</b>"});
  CConfigure configure(327, 1033, 336);
  ASSERT_EQ(configure.getDownloadInfoXml(false, query(false)), 1);
  // What is stored runs from the opening <Downloader> to its closing tag, so the declaration, the
  // junk and the trailing HTML are gone before the parser sees the text.
  EXPECT_EQ(configure.downloadInfoXmlText(),
            "<Downloader>\n<Md5>ab</Md5>\n<Download_url>https://h/a.exe</Download_url>\n</Downloader>");
  // Fetching only stores the document. The fields, the load state and the source change with this
  // second call, so the order matters.
  EXPECT_EQ(configure.parseDownloadInfoXml(), 1);
  EXPECT_EQ(configure.Md5, "ab");
  EXPECT_EQ(configure.loadState, CConfigure::kLoaded);
  EXPECT_EQ(configure.loadSource, CConfigure::kSourceServer);
  EXPECT_EQ(configure.Download_url, "https://h/a.exe");
  // The one event comes from the fetch; parsing sends none.
  ASSERT_EQ(sink_.events.size(), 1u);
  EXPECT_EQ(sink_.events[0].category, "Other");
  EXPECT_EQ(sink_.events[0].action, "AsyncGetCbsTime");
  EXPECT_FALSE(sink_.events[0].synchronous);
}

TEST_F(DownloadInfoQueryTest, AnswersWithoutADocumentKeepTheStoredOne) {
  CConfigure configure(327, 1033, 336);
  // Stores the good document whose Md5 is "ab", so that the failures below have something they
  // could spoil.
  ASSERT_EQ(configure.getDownloadInfoXml(true, query(false)), 1);
  for (auto kind : {stage::DownloaderAnswer::Kind::Truncated, stage::DownloaderAnswer::Kind::ErrorPage}) {
    stage_.setDownloader("327", {kind, 502, {{"Md5", "cd"}}, "", ""});
    EXPECT_EQ(configure.getDownloadInfoXml(true, query(false)), 0);
  }
  // With the stage stopped there is no answer at all, which ends like a bad one: 0, and the stored
  // document stays.
  stage_.stop();
  EXPECT_EQ(configure.getDownloadInfoXml(true, query(false)), 0);
  EXPECT_EQ(configure.parseDownloadInfoXml(), 1);
  // "ab" is from the first answer; "cd" in the bad ones did not get through.
  EXPECT_EQ(configure.Md5, "ab");
}

TEST_F(DownloadInfoQueryTest, TimingEventCountsWholeSeconds) {
  CConfigure configure(327, 1033, 336);
  DownloadInfoQuery q = query(false);
  // Two readings of the clock, start and end: 65900 - 5000 is 60900 ms, reported as 60 because the
  // rest is cut off and not rounded up.
  auto ticks = std::make_shared<std::vector<std::int64_t>>(std::vector<std::int64_t>{5000, 65900});
  // The shared pointer lets copies of this function use up the same list. There are two values, so
  // the query must not read the clock a third time.
  q.tickMs = [ticks] {
    const std::int64_t now = ticks->front();
    ticks->erase(ticks->begin());
    return now;
  };
  configure.getDownloadInfoXml(true, q);
  ASSERT_EQ(sink_.events.size(), 1u);
  EXPECT_EQ(sink_.events[0].action, "SyncGetCbsTime");
  EXPECT_EQ(sink_.events[0].label, "60");
}

// The document's mapping onto the record, without the network.
struct ParseCase {
  std::string name;
  std::string document;
  int result;
  std::function<void(const CConfigure&)> check;
};

TEST(DownloaderDocument, ElementsAreReadByTheirRules) {
  // The long-name case shows the limit on Software_name: of 300 letters 259 are kept, and the
  // document still loads.
  const ParseCase cases[] = {
      {"every element",
       "<Downloader><Downloader_id>12</Downloader_id><Software_id>34</Software_id><Site_id>56</Site_id>"
       "<Software_name>Wayloft \xC3\xA9</Software_name><Software_version>2.1</Software_version>"
       "<Process_name>wayloft.exe\r\n</Process_name><Install_url>i</Install_url>"
       "<Download_url>https://dl.corvane.com/a.exe\r\n</Download_url><Banner_url>b</Banner_url>"
       "<Licensefile_url>l</Licensefile_url><Md5>m</Md5><Filesize>5000000000</Filesize>"
       "<Extra_download_url>https://www.corvane.com/b.exe\n</Extra_download_url><Cnet_download_url>c</Cnet_download_url>"
       "<Md5_extra>me</Md5_extra><Downloader_type>2</Downloader_type><Unknown>x</Unknown></Downloader>",
       1,
       [](const CConfigure& c) {
         EXPECT_EQ(c.Downloader_id, 12);
         EXPECT_EQ(c.Software_id, 34);
         EXPECT_EQ(c.Site_id, 56);
         EXPECT_EQ(c.Software_name, "Wayloft \xC3\xA9");
         // The line break at the end of the element is cut off, as it is for both URLs below;
         // blanks in Md5 are kept in a later case.
         EXPECT_EQ(c.Process_name, "wayloft.exe");
         EXPECT_EQ(c.Download_url, "https://dl.corvane.com/a.exe");
         EXPECT_EQ(c.Extra_download_url, "https://www.corvane.com/b.exe");
         EXPECT_EQ(c.Filesize, 5000000000);
         EXPECT_EQ(c.Downloader_type, 2);
         EXPECT_EQ(c.Md5_extra, "me");
         // The download URL is a CDN address and is left out, so the list holds the extra URL
         // alone.
         EXPECT_EQ(c.directUrlList, std::vector<std::string>{"https://www.corvane.com/b.exe"});
       }},
      {"bad numbers keep the values, a leading number is enough, the later element wins",
       "<Downloader><Downloader_id>abc</Downloader_id><Site_id/><Software_id>77x</Software_id>"
       "<Md5>first</Md5><Md5>second</Md5><Md5_extra/><Download_url>https://h/a.exe</Download_url></Downloader>",
       1,
       [](const CConfigure& c) {
         // "abc" has no leading number and <Site_id/> is empty, so the constructor's 327 and 336
         // stay; "77x" below gives 77.
         EXPECT_EQ(c.Downloader_id, 327);
         EXPECT_EQ(c.Site_id, 336);
         EXPECT_EQ(c.Software_id, 77);
         // The last of two equal elements wins here, the opposite of the labels in configure.xml,
         // where the first does.
         EXPECT_EQ(c.Md5, "second");
         EXPECT_EQ(c.Md5_extra, "");
       }},
      {"entities are processed and blanks kept", "<Downloader><Md5> a&amp;b </Md5><Download_url>https://h/a.exe</Download_url></Downloader>", 1,
       [](const CConfigure& c) { EXPECT_EQ(c.Md5, " a&b "); }},
      // Nothing usable to download: not loaded, so the packed configure.xml is used.
      {"empty root", "<Downloader></Downloader>", 0,
       [](const CConfigure& c) { EXPECT_EQ(c.loadState, CConfigure::kNotLoaded); }},
      {"empty URL", "<Downloader><Download_url></Download_url><Md5>m</Md5></Downloader>", 0,
       [](const CConfigure& c) { EXPECT_EQ(c.Md5, ""); }},
      {"URL of another protocol", "<Downloader><Download_url>gopher://127.0.0.1:70/x</Download_url></Downloader>", 0,
       [](const CConfigure& c) { EXPECT_EQ(c.loadState, CConfigure::kNotLoaded); }},
      {"long name", "<Downloader><Software_name>" + std::string(300, 'n') + "</Software_name><Download_url>https://h/a.exe</Download_url></Downloader>", 1,
       [](const CConfigure& c) { EXPECT_EQ(c.Software_name, std::string(259, 'n')); }},
      {"broken XML", "<Downloader><Md5>x</Downloader>", 0,
       [](const CConfigure& c) { EXPECT_EQ(c.loadState, CConfigure::kNotLoaded); }},
  };
  for (const ParseCase& c : cases) {
    // The checks run inside lambdas that do not know their case, so the trace adds its name to
    // their failures.
    SCOPED_TRACE(c.name);
    CConfigure configure(327, 1033, 336);
    configure.storeDownloadInfoXml(c.document);
    // Without a usable Download_url the result is 0 and the other elements are not taken over: in
    // the case "empty URL" the Md5 stays empty although the document gives "m".
    EXPECT_EQ(configure.parseDownloadInfoXml(), c.result);
    c.check(configure);
  }

  // With no document stored, parsing is refused and the record stays unloaded.
  CConfigure nothingStored(327, 1033, 336);
  EXPECT_EQ(nothingStored.parseDownloadInfoXml(), 0);
  EXPECT_EQ(nothingStored.loadState, CConfigure::kNotLoaded);
}

TEST(DownloaderDocument, DownloadUrlOfAnAnswer) {
  // The function takes a raw answer, not a stored document, so it has to find the document between
  // other text itself. A missing closing tag of the root or of the URL gives an empty text, even
  // where the address can be read in full.
  const std::pair<std::string, std::string> cases[] = {
      {"x<Downloader><Md5>m</Md5><Download_url>https://h/p.exe</Download_url></Downloader>y", "https://h/p.exe"},
      {"<Downloader><Download_url/></Downloader>", ""},
      {"<Downloader><Download_url>https://h/p.exe</Download_url>", ""},
      {"<Downloader><Download_url>https://h/p.exe</Downloader>", ""},
      {"<html>502</html>", ""},
      {"", ""},
  };
  for (const auto& [answer, url] : cases) EXPECT_EQ(CConfigure::getDownloadUrlFromXml(answer), url) << answer;
}

}  // namespace
