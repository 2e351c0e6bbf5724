// The demo's stage data served by the stand-in services: the update server names the signed
// demo setup with its size and digest, and the download host serves exactly that file.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include "config/configure.h"
#include "config/download_info_query.h"
#include "stage/stage.h"
#include "stage_text_fetch.h"
#include "support/scoped_environment.h"
#include "support/temp_dir.h"

namespace {

// Digests the bytes in one call and returns lowercase hex, the form the published digests are
// compared in below.
std::string md5Hex(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr);
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    static const char kDigits[] = "0123456789abcdef";
    // The high half of the byte goes first, and a leading zero is kept: 0x0a becomes "0a".
    hex += kDigits[digest[i] >> 4];
    hex += kDigits[digest[i] & 15];
  }
  return hex;
}

// Follows the published data from query to download: the configuration is fetched and parsed, its
// fields are compared with the setup file on disk, then the setup's URL is requested.
TEST(DemoStageTest, UpdateServerPublishesTheSignedSetup) {
  stage::StageOptions options;
  options.dataDir = WAYLOFT_DEMO_STAGE;
  stage::Stage stage(options);
  std::string error;
  // Nothing below can work without a running stage, so a failed start ends the test with its error
  // text.
  ASSERT_EQ(stage.start(&error), stage::kStarted) << error;
  testing_support::ScopedEnvironment env;
  // Set before the first query, so that the code under test runs with the stage's variables.
  for (const auto& line : stage.environment()) env.set(line.name, line.value);
  testing_support::TempDir programFolder;

  // Both values of wow64 must lead to the same setup.
  for (const bool wow64 : {true, false}) {
    CConfigure configure(327, 1033, 336);
    DownloadInfoQuery query;
    query.fetch = stageTextFetch(stage.tls().caFile.string());
    query.wow64 = wow64;
    query.programFolder = programFolder.path();
    // Parsing works on what this call obtained, so the order matters, and a failure of either ends
    // the test before the fields are read.
    ASSERT_EQ(configure.getDownloadInfoXml(true, query), 1);
    ASSERT_EQ(configure.parseDownloadInfoXml(), 1);

    const std::string setupUrl = stage.baseUrl("https") + "/wayloft_wayloft_64.exe";
    // Size and digest are computed from the file itself, so a rebuilt setup needs no new constants
    // here, only matching stage data.
    const std::string setup = testing_support::readFile(WAYLOFT_DEMO_SETUP);
    EXPECT_EQ(configure.Download_url, setupUrl);
    EXPECT_EQ(configure.Extra_download_url, setupUrl);
    EXPECT_EQ(configure.Software_name, "Wayloft");
    EXPECT_EQ(configure.Software_version, "1.0.0.0");
    EXPECT_EQ(configure.Process_name, "Wayloft.exe");
    EXPECT_EQ(configure.Filesize, static_cast<std::int64_t>(setup.size()));
    EXPECT_EQ(configure.Md5, md5Hex(setup));
    EXPECT_EQ(configure.Md5_extra, md5Hex(setup));

    stage_test::HttpRequest request;
    request.url = setupUrl;
    request.caFile = stage.tls().caFile.string();
    const stage_test::HttpResult download = stage_test::perform(request);
    EXPECT_EQ(download.status, 200);
    // Compared as a bool so that a mismatch does not print the binary contents of both strings.
    EXPECT_TRUE(download.body == setup) << "the served file differs from the signed setup";
  }
}

}  // namespace
