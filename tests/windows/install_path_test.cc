// The Windows build's path from download to installed product, as the install thread walks
// it (no window): the signed demo setup downloaded from the host's stage, its MD5 and its
// Authenticode signature checked with WinVerifyTrust, then run silently with the installer's
// own command line and waited for.
#include <gtest/gtest.h>

#include <filesystem>

#include "download/download_impl.h"
#include "download_test_timings.h"
#include "platform/network_state.h"
#include "remote_stage.h"
#include "steps/installer_invocation.h"
#include "support/recording_event_sink.h"
#include "support/scoped_environment.h"
#include "support/temp_dir.h"
#include "system/signature_verification.h"

namespace {

namespace fs = std::filesystem;
using windows_test::RemoteStage;

constexpr char kSetupName[] = "wayloft_setup.exe";

class WineInstallPath : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(RemoteStage::baseUrl("https").empty()) << "started without the host's stage (host_stage.sh)";
    env_.set("WAYLOFT_DEMO_SETUP_SECONDS", "1");
  }

  InstallerCommandLineInputs inputs() const {
    InstallerCommandLineInputs in;
    in.installDir = (dir_ / "Program Files" / "Wayloft").string();
    in.languageIndex = 3;
    in.downloaderId = 327;
    in.softwareName = "Wayloft";
    in.temporaryFolder = dir_.path().string() + "\\";
    in.localTime = std::tm{};
    in.localTime.tm_sec = 9;
    in.localTime.tm_min = 8;
    in.localTime.tm_hour = 7;
    in.localTime.tm_mday = 5;
    in.localTime.tm_mon = 2;
    in.localTime.tm_year = 124;
    in.spTrackEnabled = false;
    in.ownFileName = "Wayloft-online-setup.exe";
    return in;
  }

  RemoteStage stage_;
  testing_support::TempDir dir_;
  testing_support::ScopedEnvironment env_;
  platform::ScopedNetworkStateForTesting network_{true};
  RecordingEventSink events_;
};

TEST_F(WineInstallPath, DownloadsVerifiesAndInstallsTheSignedSetup) {
  const std::string setup = (dir_ / kSetupName).string();
  CDownLoadImpl driver(events_, download_test::testTimings());
  ASSERT_EQ(driver.SuperDownloadFile(RemoteStage::url(kSetupName, "https"), setup, ""), CDownLoadImpl::kComplete);
  EXPECT_EQ(driver.checkMD5(setup, stage_.fileMd5(kSetupName), "", "2.7.11.1"), 1);
  ASSERT_TRUE(FuntionImpl::VerifyEmbeddedSignature(setup));

  const InstallerCommandLineInputs in = inputs();
  const auto line = BuildInstallerCommandLine(in, &events_);
  ASSERT_TRUE(line);
  auto installer = RunInstaller(setup, line);
  ASSERT_TRUE(installer);
  const InstallerWait wait = WaitForInstaller(*installer, 240, std::chrono::milliseconds(250));
  EXPECT_TRUE(wait.ended);
  EXPECT_EQ(installer->exitStatus(), 0);
  EXPECT_TRUE(fs::is_regular_file(fs::path(in.installDir) / "Wayloft.exe"));
  // What the installed program is: the demo's own signed product.
  EXPECT_TRUE(FuntionImpl::VerifyEmbeddedSignature((fs::path(in.installDir) / "Wayloft.exe").string()));
  const std::string log = testing_support::readFile(dir_ / "Wayloft_Setup_20240305070809.log");
  EXPECT_NE(log.find("Dest dir: " + in.installDir + "\\"), std::string::npos) << log;
  EXPECT_NE(log.find("Language: es"), std::string::npos) << log;
  EXPECT_NE(log.find("Installation process succeeded."), std::string::npos) << log;
}

// A setup changed on its way (one byte of the served file differs) fails the signature check
// even when its MD5 is what the server published for the changed file: nothing is run.
TEST_F(WineInstallPath, ASetupChangedAfterSigningIsRefused) {
  const std::string setup = (dir_ / kSetupName).string();
  CDownLoadImpl driver(events_, download_test::testTimings());
  ASSERT_EQ(driver.SuperDownloadFile(RemoteStage::url(kSetupName), setup, ""), CDownLoadImpl::kComplete);
  std::string bytes = testing_support::readFile(setup);
  bytes[bytes.size() / 2] ^= 0x01;
  testing_support::writeFile(setup, bytes);
  EXPECT_FALSE(FuntionImpl::VerifyEmbeddedSignature(setup));
}

}  // namespace
