// Whole installation runs through the real window and workflow against the stage: the demo
// setup downloaded, verified and really run; the download failures; the signature checks;
// the installer's time-out; "Try again"; the configure.xml fallback; the 64-bit link check;
// and a window that goes away while its run downloads.
#include <gmock/gmock.h>

#include "install_fixture.h"
#include "support/log_capture.h"
#include "tables/message_kind.h"

namespace install_test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;

bool inOrder(const std::vector<std::string>& all, const std::vector<std::string>& expected) {
  auto at = all.begin();
  for (const std::string& wanted : expected) {
    at = std::find(at, all.end(), wanted);
    if (at == all.end()) return false;
    ++at;
  }
  return true;
}

stage::Faults statusFault(int status) {
  stage::Faults faults;
  faults.status = status;
  return faults;
}

stage::Faults stallFault() {
  stage::Faults faults;
  faults.stallAfterBytes = 0;
  return faults;
}

bool logHas(const std::vector<std::string>& lines, const std::string& prefix) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
}

TEST_F(InstallTest, InstallerModeInstallsTheDemoProduct) {
  serveProduct();
  open();
  LogCapture log;
  ASSERT_TRUE(runInstall());

  EXPECT_TRUE(std::filesystem::exists(installDir() / "Wayloft.exe"));
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(progress(), 100);
  EXPECT_EQ(page("main_tablayout"), 0);
  EXPECT_EQ(page("page_layout"), 1);
  EXPECT_TRUE(shown("start_app"));
  EXPECT_FALSE(shown("text_startshortcut"));
  EXPECT_FALSE(shown("text_fail_retry"));
  EXPECT_EQ(wnd_->findControl("start_app")->text(), "Start");
  EXPECT_TRUE(inOrder(eventTexts(), {"DownloaderInfo/BeginDownload001/", "Download/3.Downloading.../First",
                                     "Download/IsToolKit/2", "DownloaderInfo00/DownloadSuccess001/",
                                     "DownloaderInfo/BeginInstall001/", "Download/4.DownFinsh/First",
                                     "Download/5.ProgramInstall/First", "DownloaderInfo00/InstallFinish001/",
                                     "Download/6.ProgramFinsh/First", "DownloaderInfo00/InstalllProgramTime/0.0"}))
      << ::testing::PrintToString(eventTexts());
  EXPECT_TRUE(has("DownloadTime", "Server", "0s") || has("DownloadTime", "Server", "[1~10s]"));

  const auto lines = log.messages();
  EXPECT_TRUE(logHas(lines, " UrlUsed: " + stageUrl(kSetupName)));
  EXPECT_TRUE(logHas(lines, " Speed-Test Totally Take "));
  EXPECT_TRUE(logHas(lines, " [Start Install CmdLine]:  /VERYSILENT /SP- /NORESTART /DIR=\"" + installDir().string() +
                                "/\" /LANG=en /LOG=\""));
  EXPECT_TRUE(logHas(lines, " Cmd Finished, nWaitSeconds: "));
  EXPECT_TRUE(logHas(lines, " Install Totally Take 0.0 minutes And Send To Server"));
  // The verification record of this download, for the next run to judge.
  EXPECT_EQ(readBytes(downloadPath().string() + ".db"), std::string(kVersion) + "###" + stage_.fileMd5(kSetupName));
}

// A watcher that puts a script of its own in place of the setup once the setup has been
// checked (when the run announces the install) must not get its script run.
TEST_F(InstallTest, SetupSwappedAfterItsCheckIsNotWhatRuns) {
  serveProduct();
  const std::filesystem::path planted = temp_ / "planted";
  events_.onEvent = [&](const RecordingEventSink::Event& event) {
    if (event.action != "5.ProgramInstall") return;
    const std::filesystem::path script = temp_ / "swap.sh";
    testing_support::writeFile(script, "#!/bin/sh\ntouch '" + planted.string() + "'\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    std::filesystem::rename(script, downloadPath());
  };
  open();
  ASSERT_TRUE(runInstall());

  EXPECT_FALSE(std::filesystem::exists(planted));
  EXPECT_TRUE(std::filesystem::exists(installDir() / "Wayloft.exe"));
  EXPECT_TRUE(boxes_.empty());
}

// A captive portal answers every request with its login page: that is a connection problem,
// not a damaged setup, and the page is not kept for the next try.
TEST_F(InstallTest, WebPageInPlaceOfTheSetupIsAConnectionFailure) {
  serveProduct();
  stage_.addFile(kSetupName, "<!DOCTYPE html>\n<html><body><form>Sign in to the Wi-Fi</form></body></html>\n");
  open();
  ASSERT_TRUE(runInstall());

  EXPECT_EQ(boxes_, std::vector<int>{tables::MSG_URL_FAILED});
  EXPECT_TRUE(shown("text_fail_retry"));
  EXPECT_FALSE(std::filesystem::exists(downloadPath()));
  EXPECT_FALSE(has("DownloaderInfo00", "DownloadSuccess001", ""));
}

TEST_F(InstallTest, PackageModeOnlyDownloads) {
  serveProduct(kSetupName, {{"Extra_download_url", "${https}/wayloft_wayloft_64.apk"}});
  open();
  LogCapture log;
  ASSERT_TRUE(runInstall());
  EXPECT_EQ(progress(), 100);
  EXPECT_TRUE(std::filesystem::exists(downloadPath()));
  EXPECT_FALSE(std::filesystem::exists(installDir() / "Wayloft.exe"));
  EXPECT_FALSE(has("Download", "5.ProgramInstall", "First"));
  const auto lines = log.messages();
  EXPECT_THAT(lines, Contains("APP DownloaderSucceed"));
  EXPECT_FALSE(logHas(lines, " VerifyEmbeddedSignature result is "));
}

TEST_F(InstallTest, DownloadFailuresShowTheirBoxAndTheFailurePage) {
  stage::Faults loop;
  loop.redirectLoop = true;
  struct Case {
    const char* what;
    stage::Faults faults;
    bool network;
    std::string host;  // empty: the stage's
    int code;
    int box;
  } cases[] = {
      // No length can be learnt: the download cannot start.
      {"redirect loop", loop, true, "", -1, tables::MSG_URL_FAILED},
      {"server gone", {}, true, "https://127.0.0.1:1", -1, tables::MSG_URL_FAILED},
      {"not found", statusFault(404), true, "", -1, tables::MSG_URL_FAILED},
      {"server error", statusFault(500), true, "", -1, tables::MSG_URL_FAILED},
      {"network down", {}, false, "", -2, tables::MSG_INTERNET_FAILED},
      {"stalled", stallFault(), true, "", -3, tables::MSG_INTERNET_TIMEOUT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts without what the one before left in the temporary folder: the network
    // is found down between two of the watchdog's looks, so on a busy machine that case's
    // workers can fetch the whole file first, and a later case would resume it, complete,
    // instead of meeting its own fault.
    std::filesystem::remove_all(temp_ / "tmp");
    std::filesystem::create_directories(temp_ / "tmp");
    if (c.host.empty()) {
      serveProduct();
    } else {
      const std::string url = c.host + "/" + kSetupName;
      serveProduct(kSetupName, {{"Download_url", url}, {"Extra_download_url", url}});
    }
    stage_.setFaults(std::string("/") + kSetupName, c.faults);
    network_.set(c.network);
    boxes_.clear();
    const std::size_t before = events_.events().size();
    open();
    ASSERT_TRUE(runInstall());
    const auto all = eventTexts();
    const std::vector<std::string> run(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
    const std::string code = std::to_string(c.code);
    EXPECT_TRUE(inOrder(run, {"Other/DownErrorCode/error" + code, "DownloaderInfo00/DownloaderFailed/" + code,
                              "Download/8.DownFail/First"}))
        << ::testing::PrintToString(run);
    EXPECT_EQ(std::count(run.begin(), run.end(), "Download/3.Downloading.../AutoRetry"), 3);
    EXPECT_THAT(boxes_, ElementsAre(c.box));
    EXPECT_TRUE(shown("text_fail_retry") && shown("text_fail_advice") && shown("img_warning"));
    EXPECT_EQ(wnd_->findControl("start_app")->text(), "Try again");
    EXPECT_EQ(page("main_tablayout"), 0);
    stage_.clearAllFaults();
  }
}

// Nowhere to put the download (a missing temporary folder, or one that is a file): the run
// ends on the failure page with a box that names the folder, instead of leaving the window at 0 %.
TEST_F(InstallTest, UnusableTemporaryFolderEndsOnTheFailurePage) {
  serveProduct();
  testing_support::writeFile(temp_ / "file", "x");
  for (const auto& folder : {temp_ / "missing", temp_ / "file"}) {
    SCOPED_TRACE(folder.string());
    env_.set("TMPDIR", folder.string());
    boxes_.clear();
    boxDetails_.clear();
    open();
    ASSERT_TRUE(runInstall());
    EXPECT_THAT(boxes_, ElementsAre(tables::MSG_FILES_FAILED));
    ASSERT_EQ(boxDetails_.size(), 1u);
    EXPECT_EQ(boxDetails_[0].rfind(folder.string() + " is ", 0), 0u) << boxDetails_[0];
    EXPECT_TRUE(has("DownloaderInfo00", "DownloaderFailed", "Unknown"));
    EXPECT_TRUE(shown("text_fail_retry"));
    EXPECT_EQ(wnd_->findControl("start_app")->text(), "Try again");
    EXPECT_EQ(page("main_tablayout"), 0);
  }
}

// The download folder removed while the download runs: the box names the folder and says so,
// and the log goes on in a new file there, ending with the summary (not a web page's box).
TEST_F(InstallTest, DownloadFolderRemovedDuringTheRunIsSaidAndTheLogKept) {
  serveProduct();
  stage::Faults slow;
  slow.throttleBytesPerSecond = readBytes(WAYLOFT_DEMO_SETUP).size() / 2;  // about two seconds
  stage_.setFaults(std::string("/") + kSetupName, slow);
  const std::filesystem::path folder = downloadPath().parent_path();
  open();
  wnd_->closeRequestKind = tables::MSG_CANCEL;
  ASSERT_TRUE(driver_->click("install_btn"));
  ASSERT_TRUE(pumpUntil([&] { return progress() > 0; }));
  std::filesystem::remove_all(folder);
  stage_.clearAllFaults();
  ASSERT_TRUE(pumpUntil([&] { return wnd_->closeRequestKind == tables::MSG_FINISH && workflow_->runEndedForTesting(); }));
  EXPECT_THAT(boxes_, ElementsAre(tables::MSG_FILES_FAILED));
  ASSERT_EQ(boxDetails_.size(), 1u);
  EXPECT_EQ(boxDetails_[0], folder.string() + ": removed while the installer ran");
  std::string log;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() == ".log") log = readBytes(entry.path());
  }
  EXPECT_NE(log.find(" [Run failed] step: download, URL: " + stageUrl(kSetupName) + ", error: the download folder " +
                     folder.string() + " was removed during the run, shown: MSG_FILES_FAILED"),
            std::string::npos)
      << log;
}

TEST_F(InstallTest, TryAgainRunsAgainWithRetryLabels) {
  serveProduct();
  stage_.setFaults(std::string("/") + kSetupName, statusFault(404));
  open();
  ASSERT_TRUE(runInstall());
  stage_.clearAllFaults();
  ASSERT_TRUE(runInstall("start_app"));
  EXPECT_TRUE(std::filesystem::exists(installDir() / "Wayloft.exe"));
  EXPECT_TRUE(inOrder(eventTexts(), {"Download/8.DownFail/First", "Download/8-1.ClickTryAgain/First",
                                     "Download/3.Downloading.../Retry", "Download/4.DownFinsh/Retry",
                                     "Download/5.ProgramInstall/Retry", "Download/6.ProgramFinsh/Retry"}));
  EXPECT_FALSE(shown("text_fail_retry"));
  EXPECT_EQ(wnd_->findControl("start_app")->text(), "Start");
}

TEST_F(InstallTest, VerificationFailuresAlertTheMaker) {
  const std::string signedSetup = readBytes(WAYLOFT_DEMO_SETUP);
  std::string tampered = signedSetup;
  tampered[tampered.size() / 3] ^= 0x20;
  struct Case {
    const char* what;
    std::string bytes;
    std::string md5;  // empty: the served file's
    std::string alert;
    bool installs;
  } cases[] = {
      {"unsigned", "#!/bin/sh\nexit 0\n", "", "pid=327&type=2&exception_code=Hash_Check_Fail_Cfg1", false},
      {"tampered", tampered, "", "pid=327&type=2&exception_code=Hash_Check_Fail_Cfg1", false},
      {"md5 only", signedSetup, "0123456789abcdef0123456789abcdef", "pid=327&type=2&exception_code=MD5_Check_Fail_Cfg1",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    serveProduct();
    if (!c.md5.empty()) serveProduct(kSetupName, {{"Md5", c.md5}});
    stage_.addFile(kSetupName, c.bytes);
    stage_.clearRequests();
    boxes_.clear();
    open();
    ASSERT_TRUE(runInstall());
    ASSERT_TRUE(stage_.waitForRequests("/api/exception/send", 1, std::chrono::seconds(10)));
    EXPECT_EQ(stage_.requestsTo("/api/exception/send").front().body, c.alert);
    EXPECT_EQ(std::filesystem::exists(installDir() / "Wayloft.exe"), c.installs);
    if (!c.installs) {
      EXPECT_THAT(boxes_, ElementsAre(tables::MSG_VERIFY_FAILED));
      EXPECT_TRUE(has("DownloaderInfo00", "DownloaderFailed", "-5"));
      EXPECT_TRUE(shown("text_fail_retry"));
      // Closing the box removed the download and its task-info file; the record stays.
      driver_->settle();
      EXPECT_FALSE(std::filesystem::exists(downloadPath()));
      EXPECT_FALSE(std::filesystem::exists(downloadPath().string() + ".xml"));
      EXPECT_TRUE(std::filesystem::exists(downloadPath().string() + ".db"));
    }
    std::filesystem::remove_all(installDir());
  }
}

// The published digests are the server's text: one that is no MD5 is logged cut and escaped,
// never as a line of its own, where the document is shown and where the download is checked.
TEST_F(InstallTest, APublishedMd5IsLoggedAsServerText) {
  serveProduct();
  serveProduct(kSetupName, {{"Md5", "00\n2026-01-01 00:00:00,000--[Thread](1)  forged" + std::string(5000, 'f')}});
  open();
  LogCapture log;
  ASSERT_TRUE(runInstall());
  const auto lines = log.messages();
  const auto mismatch = std::find_if(lines.begin(), lines.end(),
                                     [](const std::string& line) { return line.starts_with(" MD5 mismatch"); });
  ASSERT_NE(mismatch, lines.end());
  EXPECT_LT(mismatch->size(), 400u) << *mismatch;
  EXPECT_THAT(lines, ::testing::Not(Contains(::testing::StartsWith(" forged"))));
}

TEST_F(InstallTest, InstallerThatTimesOutKeepsRunning) {
  env_.set("WAYLOFT_DEMO_SETUP_SECONDS", "2");
  services_.installerMaxWaits = 2;
  serveProduct();
  open();
  LogCapture log;
  ASSERT_TRUE(runInstall());
  EXPECT_THAT(log.messages(), Contains(" Cmd nWaitSeconds timed out: 3"));
  EXPECT_TRUE(has("DownloaderInfo", "InstallFailed", ""));
  EXPECT_FALSE(has("DownloaderInfo00", "InstallFinish001", ""));
  EXPECT_THAT(boxes_, ElementsAre(tables::MSG_INSTALL_TIMEOUT));
  EXPECT_TRUE(shown("text_fail_retry"));
  EXPECT_TRUE(pumpUntil([&] { return std::filesystem::exists(installDir() / "Wayloft.exe"); },
                        std::chrono::seconds(20)));  // the setup went on and finished
}

TEST_F(InstallTest, AProductNameTheSetupLogCannotTakeIsRefusedBeforeTheDownload) {
  // A product name the setup's log file could not be named after: nothing is fetched or run.
  serveProduct(kSetupName, {{"Software_name", "Way/loft"}});
  open();
  LogCapture log;
  ASSERT_TRUE(runInstall());
  EXPECT_THAT(log.messages(), Contains(::testing::HasSubstr("error: the product name could leave the setup log's folder")));
  EXPECT_THAT(log.messages(), ::testing::Not(Contains(::testing::HasSubstr(" Cmd nWaitSeconds"))));
  EXPECT_TRUE(stage_.requestsTo("/" + std::string(kSetupName)).empty());
  EXPECT_FALSE(std::filesystem::exists(installDir() / "Wayloft.exe"));
}

TEST_F(InstallTest, ConfigureXmlRunSkipsTheMd5AndClearsFirst) {
  stage_.addFile(kSetupName, readBytes(WAYLOFT_DEMO_SETUP));
  stage_.setDownloader("327", {stage::DownloaderAnswer::Kind::ErrorPage, 500, {}, "", ""});
  open();
  wnd_->findControl("Download_url")->setText(stageUrl(kSetupName));
  wnd_->findControl("Extra_download_url")->setText(stageUrl(kSetupName));
  // Left by an earlier run: a partial file and its task-info file.
  std::filesystem::create_directories(downloadPath().parent_path());
  testing_support::writeFile(downloadPath(), "partial");
  testing_support::writeFile(downloadPath().string() + ".xml", "<DownloadTask/>");
  LogCapture log;
  ASSERT_TRUE(runInstall());
  const auto lines = log.messages();
  EXPECT_THAT(lines, Contains(" Configure Load From File! "));
  EXPECT_THAT(lines, Contains(" Configure Load From File, clearAppData Before Download! "));
  EXPECT_FALSE(logHas(lines, " MD5 of file "));
  EXPECT_FALSE(std::filesystem::exists(downloadPath().string() + ".db"));
  EXPECT_TRUE(stage_.requestsTo("/api/exception/send").empty());
  EXPECT_TRUE(std::filesystem::exists(installDir() / "Wayloft.exe"));
}

TEST_F(InstallTest, SixtyFourBitLinkThatIsMissing) {
  services_.isWow64 = [] { return true; };
  struct Case {
    const char* what;
    std::string downloadLabel;  // the configure.xml label Download_url
    bool switched;
  } cases[] = {
      {"falls back to the label", "", true},
      {"keeps a link when the labels are CDN links", "https://dl.corvane.test/wayloft_wayloft_64.exe", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    stage_.addFile(kSetupName, readBytes(WAYLOFT_DEMO_SETUP));
    stage_.setDownloader("327/2", {stage::DownloaderAnswer::Kind::Document,
                                   200,
                                   {{"Software_name", "Wayloft"},
                                    {"Software_version", kVersion},
                                    {"Download_url", "${https}/gone_64.exe"},
                                    {"Extra_download_url", "${https}/gone_64.exe"}},
                                   "",
                                   ""});
    const std::size_t before = events_.events().size();
    open();
    wnd_->findControl("Download_url")->setText(c.downloadLabel.empty() ? stageUrl(kSetupName) : c.downloadLabel);
    if (!c.switched) wnd_->findControl("Extra_download_url")->setText(c.downloadLabel);
    LogCapture log;
    ASSERT_TRUE(runInstall());
    const auto lines = log.messages();
    EXPECT_THAT(lines, Contains(" Curl check 64Bit link, http code is 404, curl code is 0"));
    const auto all = eventTexts();
    const bool event = std::find(all.begin() + static_cast<std::ptrdiff_t>(before), all.end(),
                                 "Download/64PC32Link/") != all.end();
    EXPECT_EQ(event, c.switched);
    EXPECT_EQ(logHas(lines, " UrlUsed change to: " + stageUrl(kSetupName)), c.switched);
    EXPECT_EQ(wnd_->session().currentUrl(), c.switched ? stageUrl(kSetupName) : stageUrl("gone_64.exe"));
    EXPECT_EQ(std::filesystem::exists(installDir() / "Wayloft.exe"), c.switched);
    std::filesystem::remove_all(installDir());
  }
}

TEST_F(InstallTest, WindowClosedDuringADownloadStopsTheRun) {
  services_.downloadTimings.stallLimit = std::chrono::seconds(60);
  serveProduct();
  stage_.setFaults(std::string("/") + kSetupName, stallFault());
  open();
  ASSERT_TRUE(driver_->click("install_btn"));
  ASSERT_TRUE(stage_.waitForRequests(std::string("/") + kSetupName, 2, std::chrono::seconds(20)));
  driver_.reset();
  wnd_.reset();  // joins the run: the download stops, nothing touches the window afterwards
  EXPECT_TRUE(events_.events().size() > 0);
  stage_.clearAllFaults();
}

}  // namespace
}  // namespace install_test
