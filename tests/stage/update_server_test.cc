// The update server's answers: the <Downloader> document and its broken forms, and the
// cross-end check.
#include <gtest/gtest.h>
#include <tinyxml2.h>

#include "stage_fixture.h"

namespace stage_test {
namespace {

class UpdateServerTest : public StageTest {
 protected:
  // extra is appended as it stands, so it has to begin with & to form a further parameter.
  HttpResult query(const std::string& softwareId, const std::string& extra = "") {
    return perform(to("https", "/queryDownloader?LanguageId=1033&SoftWareID=" + softwareId + "&SiteID=336" + extra));
  }

  // Cuts out the element from its opening tag to the end of the closing one, whose length is the
  // 13 added, because text around it is allowed and need not parse. A missing tag already counts
  // as not well formed.
  static bool wellFormed(const std::string& body) {
    const std::size_t start = body.find("<Downloader>");
    const std::size_t end = body.find("</Downloader>");
    if (start == std::string::npos || end == std::string::npos) return false;
    tinyxml2::XMLDocument document;
    return document.Parse(body.substr(start, end + 13 - start).c_str()) == tinyxml2::XML_SUCCESS;
  }
};

TEST_F(UpdateServerTest, AnswersTheDocumentOfTheDownloaderWithTextAround) {
  stage_.addPatternFile("wayloft_setup.exe", 4096, 1);
  stage::DownloaderAnswer answer;
  // The values hold placeholders that the answer must show filled in: the base URL of the https
  // listener, and the MD5 and size of the 4096-byte file added above. The ampersand must come out
  // escaped, and the line break after the URL must survive.
  answer.elements = {{"Software_id", "12"},
                     {"Software_name", "Wayloft & Friends"},
                     {"Download_url", "${https}/wayloft_setup.exe\r\n"},
                     {"Md5", "${md5:wayloft_setup.exe}"},
                     {"Filesize", "${size:wayloft_setup.exe}"}};
  answer.before = "<?xml version=\"1.0\"?>\n<!-- cache node 7 -->\n";
  answer.after = "\n<!-- served in 3 ms -->";
  stage_.setDownloader("327", answer);

  const HttpResult result = query("327");
  ASSERT_EQ(result.code, CURLE_OK);
  EXPECT_EQ(result.status, 200);
  // Checking both ends shows that no text comes ahead of before or follows after.
  EXPECT_TRUE(result.body.starts_with(answer.before)) << result.body;
  EXPECT_TRUE(result.body.ends_with("</Downloader>" + answer.after)) << result.body;
  EXPECT_NE(result.body.find("<Software_name>Wayloft &amp; Friends</Software_name>"), std::string::npos);
  EXPECT_NE(result.body.find("<Download_url>" + stage_.baseUrl("https") + "/wayloft_setup.exe\r\n</Download_url>"),
            std::string::npos);
  EXPECT_NE(result.body.find("<Md5>" + stage_.fileMd5("wayloft_setup.exe") + "</Md5>"), std::string::npos);
  EXPECT_NE(result.body.find("<Filesize>4096</Filesize>"), std::string::npos);
  EXPECT_TRUE(wellFormed(result.body));
}

TEST_F(UpdateServerTest, PackageTypeChoosesItsOwnEntryWhenThereIsOne) {
  // 327/2 is the entry for package_type 2; 302 has no such entry, so the same parameter falls back
  // to the plain one.
  ASSERT_EQ(stage_.loadCatalog(R"({"downloaders": {
      "327": {"Download_url": "x86"},
      "327/2": {"Download_url": "x64"},
      "302": {"Download_url": "kit"}}})"), 0);
  EXPECT_NE(query("327").body.find("<Download_url>x86<"), std::string::npos);
  EXPECT_NE(query("327", "&package_type=2").body.find("<Download_url>x64<"), std::string::npos);
  EXPECT_NE(query("302", "&package_type=2").body.find("<Download_url>kit<"), std::string::npos);
}

TEST_F(UpdateServerTest, BrokenAnswersOnDemand) {
  struct Case {
    const char* answer;
    long status;
    bool hasStart, hasEnd, wellFormed;
  };
  // broken-xml keeps both tags and fails only in the parser, while truncated loses the closing
  // tag, so the three flags tell the broken forms apart.
  const Case cases[] = {{"document", 200, true, true, true},
                        {"error-page", 502, false, false, false},
                        {"broken-xml", 200, true, true, false},
                        {"truncated", 200, true, false, false}};
  for (const Case& item : cases) {
    SCOPED_TRACE(item.answer);
    // Each round loads entry 327 again with another answer, in place of the one from the round
    // before.
    ASSERT_EQ(stage_.loadCatalog(std::string(R"({"downloaders": {"327": {"Md5": "ab", "answer": ")") + item.answer +
                                 "\"}}}"),
              0);
    const HttpResult result = query("327");
    EXPECT_EQ(result.status, item.status);
    EXPECT_EQ(result.body.find("<Downloader>") != std::string::npos, item.hasStart);
    EXPECT_EQ(result.body.find("</Downloader>") != std::string::npos, item.hasEnd);
    EXPECT_EQ(wellFormed(result.body), item.wellFormed);
  }
}

// An unknown id, a missing id and a wrong method each get their own status; the 405 also has to
// name the methods that are allowed.
TEST_F(UpdateServerTest, UnknownOrMissingIdsAreClearErrors) {
  EXPECT_EQ(query("999").status, 404);
  EXPECT_EQ(perform(to("https", "/queryDownloader?LanguageId=1033")).status, 400);
  HttpRequest post = to("https", "/queryDownloader?SoftWareID=327");
  post.method = "POST";
  const HttpResult refused = perform(post);
  EXPECT_EQ(refused.status, 405);
  EXPECT_EQ(refused.header("Allow"), "GET, HEAD");
}

TEST_F(UpdateServerTest, CrossEndCheckAnswersTheStatusOfEachId) {
  // The refusal travels in the JSON: the HTTP status stays 200 for bad1 while the body says 403.
  // odd sets its own body, which has to come back unchanged, without a message field.
  stage_.setCrossEnd("bad1", {403, ""});
  stage_.setCrossEnd("odd", {200, R"({"status":200})"});
  struct Case {
    const char* id;
    const char* body;
  };
  const Case cases[] = {{"a1b2", R"({"status":200,"message":"ok"})"},
                        {"bad1", R"({"status":403,"message":"invalid cross_end_id"})"},
                        {"odd", R"({"status":200})"}};
  for (const Case& item : cases) {
    const HttpResult result = perform(to("https", std::string("/download/checkCross?cross_end_id=") + item.id));
    EXPECT_EQ(result.status, 200);
    EXPECT_EQ(result.body, item.body) << item.id;
    EXPECT_EQ(result.header("Content-Type"), "application/json; charset=utf-8");
  }
}

}  // namespace
}  // namespace stage_test
