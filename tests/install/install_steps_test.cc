// Steps of a run on their own: the download-time buckets, the progress shares, the judging
// of a verification record left by an earlier run, the switch away from a CDN that needed
// too many requests, with the counter it raises, and the events and lines of a failure.
#include <gmock/gmock.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "config/configure.h"
#include "download/download_impl.h"
#include "install/download_files.h"
#include "install/download_time_bucket.h"
#include "install/install_run.h"
#include "install/product_download.h"
#include "install/run_end.h"
#include "install_fixture.h"
#include "platform/registry.h"
#include "support/log_capture.h"
#include "tables/message_kind.h"

namespace install_test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;

TEST(DownloadTimeBucket, TenSecondBuckets) {
  const std::pair<unsigned, const char*> cases[] = {
      {0, "0s"}, {1, "[1~10s]"}, {7, "[1~10s]"}, {10, "[1~10s]"}, {11, "[11~20s]"}, {20, "[11~20s]"}, {125, "[121~130s]"},
  };
  for (const auto& [seconds, bucket] : cases) EXPECT_EQ(install::downloadTimeBucket(seconds), bucket) << seconds;
}

TEST(DownloadProgress, SharesOfTheBar) {
  struct Case {
    bool subPrograms;
    int index;
    std::int64_t done, total;
    float value;
  } cases[] = {
      {false, 0, 50, 100, 40}, {false, 2, 100, 100, 80}, {true, 0, 100, 100, 40}, {true, 1, 50, 100, 50},
      {true, 2, 100, 100, 80}, {true, 3, 25, 100, 20},   {false, 0, -5, 100, 0},   {false, 0, 5, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(install::downloadProgressValue(c.done, c.total,
                                                   install::downloadProgressShare(c.subPrograms, c.index)),
                    c.value)
        << c.subPrograms << " " << c.index << " " << c.done << "/" << c.total;
  }
}

TEST(StaleDownload, VerificationRecordDecidesWhatStays) {
  testing_support::TempDir dir;
  const std::string path = (dir / "wayloft_1.0.0.0.exe").string();
  CConfigure configure(327, 1033, 336);
  configure.Software_version = "1.0.0.0";
  configure.Md5_extra = "0123456789abcdef0123456789abcdef";
  constexpr const char* kMd5 = "d41d8cd98f00b204e9800998ecf8427e";
  struct Case {
    const char* md5;     // as published
    const char* record;  // nullptr: no record
    bool kept;
  } cases[] = {
      {kMd5, "0.9.0.0###d41d8cd98f00b204e9800998ecf8427e", false},  // another version
      {kMd5, "1.0.0.0###D41D8CD98F00B204E9800998ECF8427E", true},   // stored digest compared in any case
      {kMd5, "1.0.0.0###0123456789abcdef0123456789abcdef", true},   // the second digest
      {kMd5, "1.0.0.0###ffffffffffffffffffffffffffffffff", false},  // neither digest
      {kMd5, "no separator", false},
      {kMd5, nullptr, true},
      // The published digest is read as the check after the download reads it.
      {"D41D8CD98F00B204E9800998ECF8427E", "1.0.0.0###d41d8cd98f00b204e9800998ecf8427e", true},
      {" d41d8cd98f00b204e9800998ecf8427e\n", "1.0.0.0###d41d8cd98f00b204e9800998ecf8427e", true},
      {"d41d8cd98f00b204e9800998ecf8427e\r\n", "1.0.0.0###d41d8cd98f00b204e9800998ecf8427e\r", true},
      {"", "1.0.0.0###", false},  // nothing published matches nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.md5) + " / " + (c.record ? c.record : "none"));
    configure.Md5 = c.md5;
    testing_support::writeFile(path, "bytes");
    testing_support::writeFile(path + ".xml", "<tasks/>");
    if (c.record) testing_support::writeFile(path + ".db", c.record);
    install::removeStaleDownload(path, configure);
    EXPECT_EQ(std::filesystem::exists(path), c.kept);
    EXPECT_EQ(std::filesystem::exists(path + ".xml"), c.kept);
    EXPECT_FALSE(std::filesystem::exists(path + ".db"));
  }
}

// One run's stages driven from a worker, as the install thread would, while the test pumps
// the window's loop.
class RunStepsTest : public InstallTest {
 protected:
  std::shared_ptr<install::InstallRun> makeRun() {
    control_ = std::make_shared<install::RunControl>();
    install::InstallServices services = services_;
    services.events = &events_;
    return std::make_shared<install::InstallRun>(wnd_->session(), *wnd_, services, control_,
                                                 install::LabelSnapshot::fromWindow(*wnd_), std::nullopt);
  }
  // Runs `step` on a worker and pumps the window's loop until it returns.
  void onWorker(const std::function<void()>& step) {
    std::atomic<bool> done{false};
    std::thread worker([&] {
      step();
      done = true;
    });
    EXPECT_TRUE(pumpUntil([&] { return done.load(); }));
    worker.join();
  }

  std::shared_ptr<install::RunControl> control_;
};

TEST_F(RunStepsTest, CdnThatNeedsTooManyRequestsGivesWayToAnotherUrl) {
  // Every ranged answer ends before its first byte: the segments go out again and again.
  stage::Faults dropped;
  dropped.dropAfterBytes = 0;
  stage_.addPatternFile("dl.wayloft_64.exe", 3 * 1048576);
  stage_.setFaults("/dl.wayloft_64.exe", dropped);
  stage_.addFile(kSetupName, readBytes(WAYLOFT_DEMO_SETUP));
  // Once a host's burst of requests is spent they go out at ten a second, so the CDN's ten
  // come within about a second: a 5 s drip limit leaves the request count to decide.
  services_.downloadTimings.stallLimit = std::chrono::seconds(5);
  open();
  CConfigure& configure = *wnd_->session().configure;
  configure.Software_name = "Wayloft";
  const std::string cdn = stage_.baseUrl("http") + "/dl.wayloft_64.exe";
  const std::string server = stageUrl(kSetupName);
  const std::string path = (temp_ / "download.exe").string();
  const platform::RegistryKeyPath counter{platform::RegistryRoot::LocalMachine,
                                          "SoftWare\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Wayloft",
                                          platform::RegistryView::Registry32};

  struct Case {
    std::vector<std::string> urls;
    int code;
    std::string usedUrl;
  } cases[] = {
      {{cdn}, CDownLoadImpl::kCdnOverused, cdn},  // nothing else to try
      {{cdn, server}, CDownLoadImpl::kComplete, server},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.urls.size());
    configure.directUrlList = c.urls;
    boxes_.clear();
    auto run = makeRun();
    const std::size_t before = events_.events().size();
    LogCapture log;
    install::MainDownload download{cdn, true, 0, false, std::nullopt};
    onWorker([&] {
      CDownLoadImpl driver(events_, services_.downloadTimings);
      install::downloadProductInstaller(*run, driver, path, download);
      if (download.code != 1) install::failRun(*run, download.code);
    });
    EXPECT_EQ(download.code, c.code);
    EXPECT_EQ(download.url, c.usedUrl);
    const auto all = eventTexts();
    const std::vector<std::string> events(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
    EXPECT_EQ(std::count(events.begin(), events.end(), "Download/3.Downloading.../AutoRetry"), 3);
    if (c.code == CDownLoadImpl::kCdnOverused) {
      EXPECT_THAT(boxes_, ElementsAre(tables::MSG_INTERNET_TIMEOUT));
      EXPECT_THAT(events, Contains("DownloaderInfo00/DownloaderFailed/-4"));
      EXPECT_EQ(platform::readRegistryString(counter, "RequestTooMuchTimes"), "1");
    } else {
      EXPECT_TRUE(boxes_.empty());
      EXPECT_THAT(log.messages(), Contains(" Use New Url: " + server));
      const auto switched = std::find(events.begin(), events.end(), "Download/3.Downloading.../First");
      ASSERT_NE(switched, events.end());
      EXPECT_EQ(*(switched + 1), "Download/IsToolKit/2");
      EXPECT_EQ(wnd_->session().currentUrl(), server);
      EXPECT_EQ(readBytes(path), readBytes(WAYLOFT_DEMO_SETUP));
    }
  }
}

// The analytics keep the labels the event catalogue lists; what it has no label for goes
// into an event of its own.
TEST(FailureEvents, KeepTheCatalogueLabels) {
  const struct {
    int code;
    const char* downErrorCode;
    const char* detail;  // nullptr: no "DownErrorDetail"
    const char* downloaderFailed;
  } cases[] = {
      {-1, "error-1", nullptr, "-1"}, {-3, "error-3", nullptr, "-3"}, {-4, "error-4", nullptr, "-4"},
      {-5, "error-1", nullptr, "-5"}, {-6, "error-1", "DiskFull", "Unknown"}, {7, "error-1", nullptr, "Unknown"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(install::downErrorCodeLabel(c.code), c.downErrorCode);
    EXPECT_STREQ(install::downErrorDetailLabel(c.code), c.detail);
    EXPECT_EQ(install::downloaderFailedLabel(c.code), c.downloaderFailed);
  }
}

// The version is the server's: a file name made of it that is refused is logged cut and
// escaped, never as a forged line or a terminal's escape.
TEST(ClearAppData, AnUnusableNameIsLoggedAsServerText) {
  const std::string version = "1/\n2026-01-01 00:00:00,000--[Thread](1)  [Run failed] forged\x1b[2J" + std::string(5000, 'v');
  LogCapture log;
  install::clearAppData("", "Product", version);
  const auto lines = log.messages();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_THAT(lines[0], ::testing::StartsWith(" clearAppData: unusable file name "));
  EXPECT_THAT(lines[0], ::testing::Not(::testing::AnyOf(::testing::HasSubstr("\n"), ::testing::HasSubstr("\x1b"))));
  EXPECT_LT(lines[0].size(), 400u);
}

// The download folder on a file system of 64 KiB (a tmpfs; the tests run as root, as CI
// does): the attempts end at the first, with the line that counts them.
TEST_F(RunStepsTest, AFullDiskEndsTheAttemptsWithTheirCount) {
  const std::filesystem::path small = temp_ / "small";
  std::filesystem::create_directories(small);
  ASSERT_EQ(::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k"), 0)
      << "a tmpfs could not be mounted (the test needs root): " << std::strerror(errno);
  stage_.addFile(kSetupName, readBytes(WAYLOFT_DEMO_SETUP));
  open();
  const std::string server = stageUrl(kSetupName);
  wnd_->session().configure->directUrlList = {server};
  auto run = makeRun();
  LogCapture log;
  install::MainDownload download{server, false, 0, false, std::nullopt};
  onWorker([&] {
    CDownLoadImpl driver(events_, services_.downloadTimings);
    install::downloadProductInstaller(*run, driver, (small / "download.exe").string(), download);
  });
  ::umount2(small.c_str(), MNT_DETACH);
  EXPECT_EQ(download.code, CDownLoadImpl::kNotEnoughSpace);
  const auto lines = log.messages();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), " The Retry Frequency is: 0"), 1) << ::testing::PrintToString(lines);
  EXPECT_THAT(lines, ::testing::Not(Contains(" The Retry Frequency is: 1")));
}

}  // namespace
}  // namespace install_test
