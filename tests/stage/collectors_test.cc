// The collectors, the log server and geolocation, each on the listener and host the
// installer's settings name.
#include <gtest/gtest.h>

#include "stage_fixture.h"

namespace stage_test {
namespace {

class CollectorsTest : public StageTest {};

TEST_F(CollectorsTest, EachServiceAnswersWhatItsCallerReads) {
  // The listener is part of each case because the same path can belong to different services on
  // different listeners.
  struct Case {
    const char* listener;
    const char* method;
    const char* path;
    long status;
    std::string body;  // expected exactly; empty with status 204
  };
  const std::string ok = R"({"status":200,"message":"ok"})";
  // Bodies are compared exactly, so even a space in the JSON would fail. The softwarelog row
  // expects the stage's own HTTPS address, which is asked for at run time because it includes the
  // port.
  const Case cases[] = {
      {"https", "POST", "/g/collect?v=2&_ss=1&_c=1&sid=1677653616&cid=AB12", 204, ""},
      {"https", "POST", "/api/exception/send", 200, ok},
      {"collector", "POST", "/collect", 200, ok},
      {"collector", "POST", "/collector", 200, ok},
      {"https", "POST", "/api/v1/ticket/feedback", 200, ok},
      {"https", "GET", "/downloads/service/softwarelog.txt", 200, stage_.baseUrl("https")},
      {"https", "GET", "/QueryUser?guid=0A1B", 200, "20001"},
      {"https", "GET", "/QueryTools?LanguageId=00001033&SoftWareID=00000012", 200, "ok"},
      {"https", "GET", "/QueryDownloader?LanguageId=00001033&SoftWareID=00000012&SiteID=00000001", 200, "ok"},
      {"https", "GET", "/ReportLog?USER_ID=1001&SoftWareID=00000012&Content=a+b", 200, "ok"},
  };
  for (const Case& item : cases) {
    SCOPED_TRACE(item.path);
    HttpRequest request = to(item.listener, item.path);
    request.method = item.method;
    const HttpResult result = perform(request);
    ASSERT_EQ(result.code, CURLE_OK);
    EXPECT_EQ(result.status, item.status);
    EXPECT_EQ(result.body, item.body);
  }
}

TEST_F(CollectorsTest, UniversalAnalyticsAnswersAGif) {
  // This is the path that the collector listener answers with JSON in the test above; on the http
  // listener it reaches Universal Analytics instead.
  HttpRequest hit = to("http", "/collect");
  hit.method = "POST";
  hit.body = "v=1&tid=UA-1-1&cid=AB&t=event&ec=Download&ea=1.Launch&el=&an=Downloader&av=2.7.11.1";
  const HttpResult result = perform(hit);
  EXPECT_EQ(result.status, 200);
  EXPECT_EQ(result.header("Content-Type"), "image/gif");
  // Only the signature at the start is checked, not the picture's data.
  EXPECT_TRUE(result.body.starts_with("GIF"));
}

TEST_F(CollectorsTest, GeolocationAnswersTheCallersAddressLast) {
  const HttpResult result = perform(to("http", "/csv"));
  EXPECT_TRUE(result.body.starts_with("success,Stageland,")) << result.body;
  std::vector<std::string> fields;
  // Splits the body at its commas. For "a,b" the first comma is at 1; the next search finds none,
  // so min puts it at the size, 3. That stores "b" and moves start to 4, past the end, which stops
  // the loop. A trailing comma would give an empty last field.
  for (std::size_t start = 0, comma; start <= result.body.size(); start = comma + 1) {
    comma = std::min(result.body.find(',', start), result.body.size());
    fields.push_back(result.body.substr(start, comma - start));
  }
  // Guards the index below, and with at least seven fields the address at the back cannot be the
  // city at index 5.
  ASSERT_GE(fields.size(), 7u);
  EXPECT_EQ(fields[5], "Stageville");
  EXPECT_EQ(fields.back(), "127.0.0.1");
}

TEST_F(CollectorsTest, CannedAnswerReplacesOneServicesAnswer) {
  stage::CannedAnswer failing;
  failing.status = 500;
  failing.body = "down";
  // Two services answer /collect, so naming one limits the canned answer to it. Without this the
  // check on the other service below would prove nothing.
  failing.service = stage::Service::DataCollector;
  stage_.setAnswer("/collect", failing);
  HttpRequest report = to("collector", "/collect");
  report.method = "POST";
  EXPECT_EQ(perform(report).status, 500);
  HttpRequest hit = to("http", "/collect");
  hit.method = "POST";
  EXPECT_EQ(perform(hit).status, 200) << "Universal Analytics keeps its own answer";

  // No service is named this time. The empty body is a real answer and is sent as it is, not
  // replaced by the usual one, and the path matches although the request carries a query.
  stage_.setAnswer("/QueryUser", {200, "", "text/plain", std::nullopt});
  const HttpResult empty = perform(to("https", "/QueryUser?guid=x"));
  EXPECT_EQ(empty.status, 200);
  EXPECT_TRUE(empty.body.empty());
}

TEST_F(CollectorsTest, EnvironmentPointsEverySettingAtTheStage) {
  std::map<std::string, std::string> lines;
  // Looking up a missing name in the map gives an empty string, so a setting the stage leaves out
  // fails its comparison below.
  for (const auto& line : stage_.environment()) lines[line.name] = line.value;
  // Host and port without a scheme: the first three settings are expected in this form, while the
  // others need a full address.
  const std::string https = "127.0.0.1:" + std::to_string(stage_.port("https"));
  EXPECT_EQ(lines["WAYLOFT_UPDATE_SERVER"], https);
  EXPECT_EQ(lines["WAYLOFT_CHINA_UPDATE_SERVER"], https);
  EXPECT_EQ(lines["WAYLOFT_PRODUCT_DOWNLOAD_HOST"], https);
  EXPECT_EQ(lines["WAYLOFT_WEB_SITE"], "https://" + https);
  EXPECT_EQ(lines["WAYLOFT_LOG_SERVER"], "https://" + https);
  EXPECT_EQ(lines["WAYLOFT_DATA_COLLECTOR"], stage_.baseUrl("collector"));
  EXPECT_EQ(lines["WAYLOFT_TEST_DATA_COLLECTOR"], stage_.baseUrl("collector"));
  EXPECT_EQ(lines["WAYLOFT_ALERT_COLLECTOR"], "https://" + https);
  EXPECT_EQ(lines["WAYLOFT_FEEDBACK_SERVICE"], "https://" + https);
  EXPECT_EQ(lines["WAYLOFT_GEOLOCATION_SERVICE"], stage_.baseUrl("http"));
  EXPECT_EQ(lines["WAYLOFT_GA_COLLECT_URL"], stage_.baseUrl("http") + "/collect");
  EXPECT_EQ(lines["WAYLOFT_GA4_COLLECT_URL"], "https://" + https + "/g/collect");
  EXPECT_EQ(lines["WAYLOFT_TLS_CA_FILE"], stage_.tls().caFile.string());
}

// One TLS listener has to carry every service here, so only the host name can tell the data
// collector from the others.
stage::StageOptions oneListenerWithNamedCollector() {
  stage::StageOptions options;
  options.listeners.resize(1);
  options.listeners[0].name = "https";
  options.listeners[0].tls = true;
  options.hostNames[stage::Service::DataCollector] = "localhost";
  return options;
}

class HostNameTest : public StageTest {
 protected:
  HostNameTest() : StageTest(oneListenerWithNamedCollector()) {}
};

TEST_F(HostNameTest, ServiceBoundToAHostNameSharesAPortWithOthers) {
  HttpRequest report = to("https", "/collect");
  // Replaces the address that to() filled in: same port and path, but with localhost as the host.
  // This request gets the collector's JSON, and the one below, with the address unchanged, gets
  // the GIF.
  report.url = "https://localhost:" + std::to_string(stage_.port("https")) + "/collect";
  report.method = "POST";
  EXPECT_EQ(perform(report).body, R"({"status":200,"message":"ok"})");
  HttpRequest hit = to("https", "/collect");
  hit.method = "POST";
  EXPECT_TRUE(perform(hit).body.starts_with("GIF"));

  std::map<std::string, std::string> lines;
  for (const auto& line : stage_.environment()) lines[line.name] = line.value;
  // The environment has to name the bound host as well, or a program using it would reach the
  // wrong service on the shared port.
  EXPECT_EQ(lines["WAYLOFT_DATA_COLLECTOR"], "https://localhost:" + std::to_string(stage_.port("https")));
  EXPECT_EQ(lines["WAYLOFT_GA_COLLECT_URL"], stage_.baseUrl("https") + "/collect");
}

}  // namespace
}  // namespace stage_test
