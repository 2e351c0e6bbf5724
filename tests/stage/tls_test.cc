// HTTPS with the generated test CA: trusted when the client is given the CA, for the
// names the certificate carries, and refused otherwise.
#include <gtest/gtest.h>

#include "stage_fixture.h"

namespace stage_test {
namespace {

class TlsTest : public StageTest {};

TEST_F(TlsTest, CertificateHoldsForLoopbackNamesUnderTheTestCa) {
  const std::string port = std::to_string(stage_.port("https"));
  struct Case {
    std::string url;
    bool trustCa;
    std::vector<std::string> resolve;
    CURLcode code;
  };
  const Case cases[] = {
      {"https://127.0.0.1:" + port + "/csv", true, {}, CURLE_OK},
      {"https://localhost:" + port + "/csv", true, {"localhost:" + port + ":127.0.0.1"}, CURLE_OK},
      {"https://127.0.0.1:" + port + "/csv", false, {}, CURLE_PEER_FAILED_VERIFICATION},
      {"https://stage.invalid:" + port + "/csv", true, {"stage.invalid:" + port + ":127.0.0.1"},
       CURLE_PEER_FAILED_VERIFICATION},
  };
  for (const Case& item : cases) {
    HttpRequest request;
    request.url = item.url;
    request.resolve = item.resolve;
    // Without the test CA the system's roots are used, which do not know it.
    if (item.trustCa) request.caFile = stage_.tls().caFile.string();
    const HttpResult result = perform(request);
    EXPECT_EQ(result.code, item.code) << item.url << ": " << curl_easy_strerror(result.code);
  }
}

TEST_F(TlsTest, PlainHttpOnTheTlsPortIsNoAnswer) {
  HttpRequest request;
  request.url = "http://127.0.0.1:" + std::to_string(stage_.port("https")) + "/csv";
  request.timeout = std::chrono::milliseconds(3000);
  const HttpResult result = perform(request);
  EXPECT_NE(result.status, 200);
}

}  // namespace
}  // namespace stage_test
