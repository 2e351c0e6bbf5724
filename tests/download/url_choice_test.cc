// Choosing the URL, the download-page link and the CDN request counter.
#include "download/url_choice.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "config/configure.h"
#include "support/log_capture.h"
#include "download/request_counter.h"
#include "download_stage_fixture.h"
#include "platform/registry.h"

namespace download_test {
namespace {

using ::testing::Contains;

// Covers how a download address is picked from a list, how a direct link is read from a download
// page, and how CDN failures are counted. The counter is one registry string under the product's
// uninstall key: addRequestTooMuchTimes() advances it and isForbidCDN() judges it. The URL choice
// logs that verdict as well, so the registry state matters to it too.
class UrlChoice : public DownloadStageTest {};

TEST_F(UrlChoice, TakesTheFirstUrlThatIsNotACdn) {
  LogCapture log;
  const struct {
    std::vector<std::string> urls;
    int mode;
    std::string chosen;
  } cases[] = {
      {{"https://cdn.corvane.com/a.exe", "https://download.corvane.com/a.exe", "https://x/b.exe"}, 1,
       "https://download.corvane.com/a.exe"},
      {{"https://dl.corvane.com/a.exe", "https://cdn.corvane.com/a.exe"}, 1, ""},
      {{}, 1, ""},
      {{"https://download.corvane.com/a.exe"}, 2, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(checkRemotePath(c.urls, c.mode, "Wayloft"), c.chosen);
  const auto lines = log.messages();
  EXPECT_THAT(lines, Contains(" isForbidCDN: 0"));
  EXPECT_THAT(lines, Contains(" UrlUsed: https://download.corvane.com/a.exe"));
  EXPECT_THAT(lines, Contains(" checkRemotePath fail: -1"));
}

TEST_F(UrlChoice, FindsTheDirectLinkOnTheDownloadPage) {
  stage_.addPatternFile("setup.exe", 100);
  stage_.addDownloadPage("page", url("setup.exe"));
  // The page does hold a link, but its target refuses connections, so the result is empty: finding
  // a link is not enough.
  stage_.addDownloadPage("dead", "http://127.0.0.1:1/setup.exe");
  stage_.addFile("plain.html", "<html>no link here</html>");
  stage_.addFile("empty.html", "<a data-dl-url=''>");
  CConfigure configure(1, 1, 1);
  const struct {
    std::string page;
    std::string link;
  } cases[] = {
      {url("page", "https"), url("setup.exe")},
      {url("dead"), ""},
      {url("plain.html"), ""},
      {url("empty.html"), ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    configure.Cnet_download_url = c.page;
    EXPECT_EQ(getDownloadPageLink(configure, timings_), c.link) << c.page;
  }
}

TEST_F(UrlChoice, CountsCdnFailuresInTheRegistryAndWrapsAfterNine) {
  const platform::RegistryKeyPath key{platform::RegistryRoot::LocalMachine,
                                      "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Wayloft"};
  // Reads the registry afresh at each call and tells a missing value apart from an empty one.
  const auto counter = [&] { return platform::readRegistryString(key, "RequestTooMuchTimes").value_or("absent"); };
  EXPECT_FALSE(isForbidCDN("Wayloft"));
  EXPECT_TRUE(addRequestTooMuchTimes("Wayloft"));
  EXPECT_EQ(counter(), "1");
  // The counter advances as a single character, so "9" becomes ":", the next one in ASCII, and
  // anything outside the digits 1 to 9 restarts at "1". The verdict belongs to the value after the
  // step: "4" forbids the CDN, ":" and "1" do not.
  const struct {
    const char* before;
    const char* after;
    bool forbidden;
  } cases[] = {
      {"3", "4", true}, {"9", ":", false}, {":", "1", false}, {"0", "1", false}, {"-2", "1", false}, {"x", "1", false},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(platform::writeRegistryString(key, "RequestTooMuchTimes", c.before));
    EXPECT_TRUE(addRequestTooMuchTimes("Wayloft"));
    EXPECT_EQ(counter(), c.after) << c.before;
    EXPECT_EQ(isForbidCDN("Wayloft"), c.forbidden) << c.before;
  }
  ASSERT_TRUE(platform::writeRegistryString(key, "RequestTooMuchTimes", "12"));
  EXPECT_TRUE(isForbidCDN("Wayloft"));
}

}  // namespace
}  // namespace download_test
