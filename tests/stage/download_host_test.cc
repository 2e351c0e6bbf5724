// The download host beyond byte ranges: redirects, download pages, CDN headers and the
// data folder with its catalog.
#include <gtest/gtest.h>

#include <filesystem>

#include "stage_fixture.h"
#include "support/temp_dir.h"

namespace stage_test {
namespace {

class DownloadHostTest : public StageTest {
 protected:
  void SetUp() override {
    // The base class sets up first, then the file that most tests here download is added.
    StageTest::SetUp();
    stage_.addFile("setup.exe", "the product installer");
  }
};

TEST_F(DownloadHostTest, RedirectChainsEndAtTheFileWithAbsoluteLocations) {
  stage_.addRedirect("go/setup", "/mirror/setup", 301);
  // The placeholder expands to the http listener's address, so the chain starts on HTTPS and ends
  // on plain HTTP.
  stage_.addRedirect("mirror/setup", "${http}/setup.exe");
  HttpRequest request = to("https", "/go/setup");
  const HttpResult first = perform(request);
  EXPECT_EQ(first.status, 301);
  // The target was given as a bare path. The answer completes it with the address of the listener
  // that was asked.
  EXPECT_EQ(first.header("Location"), stage_.baseUrl("https") + "/mirror/setup");

  request.followRedirects = true;
  const HttpResult followed = perform(request);
  EXPECT_EQ(followed.code, CURLE_OK);
  EXPECT_EQ(followed.status, 200);
  // Two hops: go/setup to mirror/setup, then mirror/setup to setup.exe.
  EXPECT_EQ(followed.redirects, 2);
  EXPECT_EQ(followed.body, "the product installer");
}

TEST_F(DownloadHostTest, RedirectLoopBetweenTwoPathsStopsTheClient) {
  stage_.addRedirect("a", "/b");
  stage_.addRedirect("b", "/a");
  HttpRequest request = to("http", "/a");
  request.followRedirects = true;
  // Each redirect is valid by itself and the stage keeps answering, so only the client's limit
  // ends the loop.
  request.maxRedirects = 5;
  EXPECT_EQ(perform(request).code, CURLE_TOO_MANY_REDIRECTS);
}

TEST_F(DownloadHostTest, DownloadPageHoldsTheLink) {
  stage_.addDownloadPage("cnet/wayloft.html", "${https}/setup.exe");
  const HttpResult page = perform(to("http", "/cnet/wayloft.html"));
  EXPECT_EQ(page.status, 200);
  // The placeholder must be expanded inside the quoted attribute, since a client reads the link
  // straight from the page's text.
  EXPECT_NE(page.body.find("data-dl-url='" + stage_.baseUrl("https") + "/setup.exe'"), std::string::npos)
      << page.body;
}

TEST_F(DownloadHostTest, CdnHeadersRideAlongWhenAsked) {
  stage::FileOptions options;
  options.cfCacheStatus = "HIT";
  options.cfRay = "8f1e2d3c4b5a6978-FRA";
  stage_.addFile("cdn.exe", "cached", options);
  HttpRequest probe = to("https", "/cdn.exe");
  // Only headers are compared, so no body is needed.
  probe.method = "HEAD";
  const HttpResult result = perform(probe);
  EXPECT_EQ(result.header("CF-Cache-Status"), "HIT");
  EXPECT_EQ(result.header("CF-RAY"), "8f1e2d3c4b5a6978-FRA");
  // The headers belong to the file they were set for: setup.exe, added without options, has none.
  EXPECT_EQ(perform(to("https", "/setup.exe")).header("CF-RAY"), "");
}

TEST_F(DownloadHostTest, UnknownPathsAndMethodsAreClearErrors) {
  EXPECT_EQ(perform(to("http", "/nothing.exe")).status, 404);
  HttpRequest post = to("http", "/setup.exe");
  post.method = "POST";
  // A known path with an unsupported method is answered like an unknown path, with 404 and not
  // 405.
  EXPECT_EQ(perform(post).status, 404);
  HttpRequest wrongListener = to("collector", "/setup.exe");
  EXPECT_EQ(perform(wrongListener).status, 404) << "the collector listener serves the data collector only";
}

stage::StageOptions withDataFolder(const std::filesystem::path& folder) {
  return optionsWith([&folder](stage::StageOptions& options) { options.dataDir = folder; });
}

// Filled before the stage starts, since the stage reads the catalog at start.
struct PreparedDataFolder {
  PreparedDataFolder() {
    // The subfolder is made before the file that goes into it.
    std::filesystem::create_directories(folder.path() / "products");
    testing_support::writeFile(folder / "products/demo.exe", "demo product bytes");
    // The digest is a placeholder that the stage fills in from the file itself, so changing the
    // demo bytes needs no change in the catalog.
    testing_support::writeFile(folder / "catalog.json", R"({
      "downloaders": {"327": {"Download_url": "${https}/products/demo.exe", "Md5": "${md5:products/demo.exe}"}},
      "files": {"generated.bin": {"size": 2048, "seed": 4}}})");
  }

  testing_support::TempDir folder;
};

// The folder base comes first, so it is ready when the stage is made.
class DataFolderTest : protected PreparedDataFolder, public StageTest {
 protected:
  // Bases are destroyed in reverse order, so the stage is gone before its data folder is removed.
  DataFolderTest() : StageTest(withDataFolder(folder.path())) {}
};

TEST_F(DataFolderTest, ServesItsFilesAndLoadsItsCatalog) {
  HttpRequest request = to("https", "/products/demo.exe");
  // In "demo product bytes" the offsets 5 to 11, both included, hold the word "product".
  request.range = "5-11";
  const HttpResult part = perform(request);
  EXPECT_EQ(part.status, 206);
  EXPECT_EQ(part.body, "product");

  const HttpResult document = perform(to("https", "/queryDownloader?SoftWareID=327"));
  // The catalog entry is found by its key, 327, and its placeholder has become the digest of the
  // bytes on disk.
  EXPECT_NE(document.body.find("<Md5>" + stage::md5Hex("demo product bytes") + "</Md5>"), std::string::npos)
      << document.body;
  // No such file was written to the folder; its 2048 bytes come from the size and seed in the
  // catalog.
  EXPECT_EQ(perform(to("https", "/generated.bin")).body, pattern(4, 0, 2048));
}

TEST(DataFolderStartTest, InvalidCatalogStopsTheStart) {
  testing_support::TempDir folder;
  testing_support::writeFile(folder / "catalog.json", R"({"files": {"x": {"size": -1}}})");
  // A bad catalog does no harm at construction. It is start that reports it, with its own code and
  // a text naming the problem.
  stage::Stage stage(withDataFolder(folder.path()));
  std::string error;
  EXPECT_EQ(stage.start(&error), stage::kCatalogInvalid);
  EXPECT_NE(error.find("bad size"), std::string::npos) << error;
}

}  // namespace
}  // namespace stage_test
