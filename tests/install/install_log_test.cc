// What a real run's log says about URLs that carry secrets: the server's document names the
// download with a login and a signed link's token, and no line repeats either.
#include <gmock/gmock.h>

#include "install_fixture.h"
#include "support/log_capture.h"

namespace install_test {
namespace {

TEST_F(InstallTest, LogLinesNameUrlsWithoutLoginQueryOrFragment) {
  const std::string bare = stageUrl(kSetupName);
  const std::string secret = "https://dl-user:pa55word@" + bare.substr(std::string("https://").size()) +
                             "?token=t0ken-s3cret#part";
  serveProduct(kSetupName, {{"Download_url", secret}, {"Extra_download_url", secret}, {"Install_url", secret}});
  open();
  LogCapture log;
  ASSERT_TRUE(runInstall());
  EXPECT_TRUE(boxes_.empty()) << ::testing::PrintToString(boxes_);

  const auto lines = log.messages();
  for (const char* line : {" [Remote Path]: ", " [Extra Download Url]: ", " [Install Url]: ", " UrlUsed: "}) {
    EXPECT_THAT(lines, ::testing::Contains(line + bare));
  }
  for (const char* secretPart : {"dl-user", "pa55word", "t0ken-s3cret", "#part"}) {
    EXPECT_THAT(lines, ::testing::Not(::testing::Contains(::testing::HasSubstr(secretPart)))) << secretPart;
  }
}

}  // namespace
}  // namespace install_test
