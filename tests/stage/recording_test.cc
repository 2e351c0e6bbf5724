// The record of what clients sent, in memory, in the JSON-lines file and through the
// control endpoint.
#include <gtest/gtest.h>
#include <json/json.h>

#include <memory>
#include <sstream>

#include "stage/control_endpoint.h"
#include "stage_fixture.h"
#include "support/temp_dir.h"

namespace stage_test {
namespace {

// A parse failure is reported with the parser's message and the offending line, but the test goes
// on with whatever value holds.
Json::Value parseJson(const std::string& line) {
  Json::Value value;
  Json::CharReaderBuilder builder;
  std::string error;
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  EXPECT_TRUE(reader->parse(line.data(), line.data() + line.size(), &value, &error)) << error << ": " << line;
  return value;
}

// The line end after the last line adds no empty entry, so the size equals the number of records.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> found;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) found.push_back(line);
  return found;
}

// A base class of its own so that it is built before StageTest, whose constructor already needs
// path, and destroyed after it, so the folder outlives the stage that writes there. Inside it,
// folder has to stand before path, which is built from it.
struct RecordFile {
  testing_support::TempDir folder;
  std::filesystem::path path = folder / "requests.jsonl";
};

class RecordingTest : protected RecordFile, public StageTest {
 protected:
  // optionsWith calls the lambda at once, when RecordFile is ready but the rest of the fixture is
  // not; only path may be used there.
  RecordingTest() : StageTest(optionsWith([this](stage::StageOptions& options) { options.recordFile = path; })) {}

  // The missing space after Content-Type:, the uneven spacing in the body and the escaped %20 are
  // there to show up any reformatting: the tests compare query and body byte for byte.
  HttpResult postReport() {
    HttpRequest report = to("collector", "/collector?src=test&name=a%20b");
    report.method = "POST";
    report.headers = {"Content-Type:application/json; charset=utf-8", "X-Trace: 7"};
    report.body = "{\n   \"common\" : {\"uid\" : \"QUJD\"}\n}\n";
    return perform(report);
  }
};

TEST_F(RecordingTest, KeepsExactlyWhatTheClientSent) {
  ASSERT_EQ(postReport().status, 200);
  const auto recorded = stage_.requestsTo("/collector");
  ASSERT_EQ(recorded.size(), 1u);
  const stage::RecordedRequest& request = recorded[0];
  EXPECT_EQ(request.sequence, 1u);
  EXPECT_EQ(request.listener, "collector");
  EXPECT_EQ(request.scheme, "https");
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.target, "/collector?src=test&name=a%20b");
  EXPECT_EQ(request.query, "src=test&name=a%20b");
  EXPECT_EQ(request.param("name"), "a b");
  EXPECT_EQ(request.header("content-type"), "application/json; charset=utf-8");
  EXPECT_EQ(request.header("X-Trace"), "7");
  EXPECT_EQ(request.body, "{\n   \"common\" : {\"uid\" : \"QUJD\"}\n}\n");
  EXPECT_EQ(request.header("REMOTE_ADDR"), "") << "the library's own pseudo-headers are not the client's";
}

TEST_F(RecordingTest, WritesOneJsonLinePerRequest) {
  ASSERT_EQ(postReport().status, 200);
  HttpRequest binary = to("http", "/collect");
  binary.method = "POST";
  // The explicit length keeps the zero byte; built from the literal alone, the string would end
  // after \xff.
  binary.body = std::string("\xff\x00\x01", 3);
  ASSERT_EQ(perform(binary).status, 200);

  const auto written = lines(testing_support::readFile(path));
  ASSERT_EQ(written.size(), 2u);
  const Json::Value report = parseJson(written[0]);
  EXPECT_EQ(report["seq"].asUInt64(), 1u);
  EXPECT_EQ(report["method"].asString(), "POST");
  EXPECT_EQ(report["path"].asString(), "/collector");
  EXPECT_EQ(report["query"].asString(), "src=test&name=a%20b");
  EXPECT_EQ(report["params"]["name"].asString(), "a b");
  EXPECT_EQ(report["headers"]["X-Trace"].asString(), "7");
  EXPECT_EQ(report["body"].asString(), "{\n   \"common\" : {\"uid\" : \"QUJD\"}\n}\n");
  EXPECT_FALSE(report["time"].asString().empty());
  const Json::Value hit = parseJson(written[1]);
  // The bytes ff 00 01 split into the six-bit values 63, 48, 0 and 1, which base64 writes as /, w,
  // A and B. body_size counts the 3 raw bytes, not the 4 encoded characters.
  EXPECT_EQ(hit["body_base64"].asString(), "/wAB");
  EXPECT_EQ(hit["body_size"].asUInt64(), 3u);
}

TEST_F(RecordingTest, ControlEndpointListsAndClearsTheRecord) {
  ASSERT_EQ(postReport().status, 200);
  ASSERT_EQ(postReport().status, 200);
  const HttpResult all = perform(to("http", "/_stage/requests"));
  EXPECT_EQ(lines(all.body).size(), 2u);
  // since excludes the number it names: of records 1 and 2 only 2 comes back.
  const HttpResult later = perform(to("http", "/_stage/requests?since=1"));
  ASSERT_EQ(lines(later.body).size(), 1u);
  EXPECT_EQ(parseJson(lines(later.body)[0])["seq"].asUInt64(), 2u);

  HttpRequest clear = to("http", "/_stage/requests");
  clear.method = "DELETE";
  EXPECT_EQ(perform(clear).status, 200);
  EXPECT_TRUE(stage_.requests().empty()) << "control requests are not recorded";
  EXPECT_EQ(perform(to("http", "/_stage/env")).body, stage::environmentText(stage_.environment()));
}

TEST_F(RecordingTest, ControlEndpointTakesCatalogChanges) {
  HttpRequest change = to("http", "/_stage/catalog");
  change.method = "POST";
  change.body = R"({"files": {"late.bin": {"text": "added later"}}})";
  EXPECT_EQ(perform(change).status, 200);
  EXPECT_EQ(perform(to("http", "/late.bin")).body, "added later");
  // The entry for x stands beside an unknown key, so the 404 below shows that the document is
  // refused as a whole and not applied in part.
  change.body = R"({"files": {"x": {}}, "bogus": {}})";
  EXPECT_EQ(perform(change).status, 400);
  EXPECT_EQ(perform(to("http", "/x")).status, 404) << "a refused document changes nothing";
}

// null takes a canned answer or a redirect back: the service answers that path on its own again.
TEST_F(RecordingTest, ControlEndpointRemovesAnswersAndRedirects) {
  HttpRequest change = to("http", "/_stage/catalog");
  change.method = "POST";
  change.body = R"({"answers": {"/csv": {"status": 503, "body": "down"}}, "redirects": {"/moved": "/csv"}})";
  ASSERT_EQ(perform(change).status, 200);
  EXPECT_EQ(perform(to("http", "/csv")).status, 503);
  // The request does not follow redirects by default, so the 302 itself is seen, not the 503 of
  // /csv.
  EXPECT_EQ(perform(to("http", "/moved")).status, 302);
  change.body = R"({"answers": {"/csv": null}, "redirects": {"/moved": null}})";
  ASSERT_EQ(perform(change).status, 200);
  // /csv has an answer of its own to fall back on, /moved has none.
  EXPECT_EQ(perform(to("http", "/csv")).status, 200);
  EXPECT_EQ(perform(to("http", "/moved")).status, 404);
}

TEST(ControlEndpointTest, AnswersLoopbackPeersOnly) {
  EXPECT_TRUE(stage::isLoopbackAddress("127.0.0.1"));
  EXPECT_TRUE(stage::isLoopbackAddress("127.1.2.3"));
  EXPECT_TRUE(stage::isLoopbackAddress("::1"));
  // An IPv4 peer on a dual-stack socket appears in this mapped form, so the embedded address has
  // to decide.
  EXPECT_TRUE(stage::isLoopbackAddress("::ffff:127.0.0.1"));
  EXPECT_FALSE(stage::isLoopbackAddress("10.0.0.7"));
  EXPECT_FALSE(stage::isLoopbackAddress("::ffff:10.0.0.7"));
  EXPECT_FALSE(stage::isLoopbackAddress(""));
}

}  // namespace
}  // namespace stage_test
