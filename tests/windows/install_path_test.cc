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
#include <shlobj.h>

#include "platform/win/wide_text.h"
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

// Folders, temporary folders and program names a user or a hostile configuration could
// choose: the demo setup, reading its line as a setup does, must receive exactly the folder,
// language, log and tracking value meant, and nothing else; what cannot be passed is refused.
TEST_F(WineInstallPath, TheSetupReceivesExactlyTheFolderLogAndTrackingMeant) {
  struct Case {
    const char* what;
    std::string folder;  // under the test's folder
    std::string temporary;  // under the test's folder
    std::string ownFileName;
    std::string tracking;  // what the setup must log, empty when the line is refused
    bool creatable = true;  // false: Windows' path rules keep the setup from making the folder
  };
  const std::string longName(120, 'L');
  const Case cases[] = {
      {"percent signs", "100% %TEMP% %PATH%", "tmp %USERPROFILE%", "wayloft_7.exe", "wayloft_7.exe"},
      {"a switch inside the folder", "a /LOG=Z:\\evil.log /DIR=Z:\\elsewhere", "t -LANG=ar -sptrack evil", "wayloft_7.exe",
       "wayloft_7.exe", false},
      {"non-ASCII", "W\u00e4yloft \u65e5\u672c\u8a9e \u0627\u0644", "J\u00fcrgen \u00e9t\u00e9", "wayloft_\u00e9.exe",
       "wayloft_\u00e9.exe"},
      {"a program name with blanks and a switch", "Plain", "tmp blanks", "wayloft_1 (1) /DIR=Z:\\x.exe",
       "wayloft_1 (1) /DIR=Z:\\x.exe"},
      {"past MAX_PATH", longName + "\\" + longName + "\\" + longName, longName, "setup.exe", "null"},
      {"a double quote in the folder", "a\" /LOG=\"Z:\\evil.log", "tmp", "setup.exe", ""},
      {"a line feed in the temporary folder", "Plain", "t\nx", "setup.exe", ""},
  };
  const std::string setup = (dir_ / kSetupName).string();
  CDownLoadImpl driver(events_, download_test::testTimings());
  ASSERT_EQ(driver.SuperDownloadFile(RemoteStage::url(kSetupName, "https"), setup, ""), CDownLoadImpl::kComplete);
  env_.set("WAYLOFT_DEMO_SETUP_SECONDS", "0");
  const std::string root = dir_.path().string() + "\\";
  for (const Case& c : cases) {
    InstallerCommandLineInputs in = inputs();
    in.installDir = root + c.folder;
    in.temporaryFolder = root + c.temporary + "\\";
    in.spTrackEnabled = true;
    in.ownFileName = c.ownFileName;
    const auto line = BuildInstallerCommandLine(in, &events_);
    if (c.tracking.empty()) {
      EXPECT_FALSE(line) << c.what << ": " << *line;
      continue;
    }
    ASSERT_TRUE(line) << c.what;
    SHCreateDirectoryExW(nullptr, platform::win::wide(root + c.temporary).c_str(), nullptr);
    auto installer = RunInstaller(setup, line);
    ASSERT_TRUE(installer) << c.what;
    installer->wait();
    EXPECT_EQ(installer->exitStatus(), c.creatable ? 0 : 1) << c.what << ": " << *line;
    const fs::path product = fs::path(platform::win::wide(in.installDir)) / L"Wayloft.exe";
    EXPECT_EQ(fs::is_regular_file(product), c.creatable) << c.what << ": " << *line;
    const fs::path logFile = fs::path(platform::win::wide(*in.temporaryFolder)) / L"Wayloft_Setup_20240305070809.log";
    const std::string log = testing_support::readFile(logFile);
    // The setup writes its log in text mode: each line ends in CR LF.
    EXPECT_NE(log.find("Dest dir: " + in.installDir + "\\\r\n"), std::string::npos) << c.what << ": " << log;
    EXPECT_NE(log.find("Language: es\r\n"), std::string::npos) << c.what << ": " << log;
    EXPECT_NE(log.find("Tracking: " + c.tracking + "\r\n"), std::string::npos) << c.what << ": " << log;
  }
  EXPECT_FALSE(fs::exists(L"Z:\\evil.log"));
  EXPECT_FALSE(fs::exists(L"Z:\\elsewhere"));
}

}  // namespace
