// Where the web-log component's hits may be redirected: never from HTTPS to plain HTTP (the
// hits carry the client id). Also built for Windows.
#include <gtest/gtest.h>

#include "telemetry/web_log.h"
#include "web_log_stage_test.h"

namespace {

class WebLogRedirectTest : public WebLogStageTest {};

TEST_F(WebLogRedirectTest, HttpsHitIsNeverRedirectedToPlainHttp) {
  const std::string plain = stage_.baseUrl("http") + "/landing";
  stage_.addRedirect("/moved", plain);
  weblog::WebLogEnvironment environment = webLogEnvironment();
  environment.ga4CollectUrl = stage_.baseUrl("https") + "/moved";
  weblog::WebLog webLog(environment);
  EXPECT_EQ(webLog.ReportGa4Event("&tid=G-1&ep.cv_action=Close"), -1);
  EXPECT_EQ(requestsTo("/moved").size(), 1u);
  EXPECT_TRUE(requestsTo("/landing").empty());
}

}  // namespace
