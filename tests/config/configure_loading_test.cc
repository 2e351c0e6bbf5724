/*
 * Fills one CConfigure record from two sides, the install's completeConfigureForInstall and the
 * parse of an asynchronous answer, and checks which of them wins. Both share the installStarted
 * flag: the install sets it, and an asynchronous answer that comes later is dropped. The install
 * asks the server through its callback and takes the packed labels when the record is still not
 * loaded afterwards. The last test runs both on threads, in either order, to show that they
 * exclude each other.
 */
#include "config/configure_loading.h"

#include <gtest/gtest.h>

#include <thread>

#include "config/configure_xml_labels.h"
#include "support/log_capture.h"

namespace {

// Both URL labels carry the same address, and directUrlList still ends up with two entries:
// duplicates are kept.
const ConfigureXmlLabels kLabels(R"(<VerticalLayout>
  <Label name="Downloader_id" text="327" /><Label name="Site_id" text="336" />
  <Label name="Language_id" text="1033" /><Label name="Software_name" text="Wayloft" />
  <Label name="Download_url" text="https://download.corvane.com/w.exe" />
  <Label name="Extra_download_url" text="https://download.corvane.com/w.exe" /></VerticalLayout>)");

bool contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(ConfigureLoading, InstallFallsBackToTheLabelsWhenTheServerIsUnreachable) {
  LogCapture log;
  CConfigure configure(327, 1033, 336);
  std::atomic<bool> installStarted = false;
  int queries = 0;
  // The callback counts and leaves the record unloaded, which is how an unreachable server looks
  // to the install.
  EXPECT_EQ(completeConfigureForInstall(configure, installStarted, [&] { ++queries; }, kLabels), CConfigure::kLoaded);

  EXPECT_TRUE(installStarted);
  EXPECT_EQ(queries, 1);
  EXPECT_EQ(configure.loadSource, CConfigure::kSourceConfigureXml);
  EXPECT_EQ(configure.Downloader_type, 1);
  EXPECT_EQ(configure.directUrlList.size(), 2u);
  EXPECT_TRUE(contains(log.messages(), " Configure Load From File! "));
}

TEST(ConfigureLoading, InstallKeepsAServerAnswerAndAsksNoMore) {
  LogCapture log;
  CConfigure configure(327, 1033, 336);
  std::atomic<bool> installStarted = false;
  // A successful query must set loadState itself; that is what keeps the labels from being loaded
  // over its values.
  auto serverAnswer = [&] {
    configure.loadState = CConfigure::kLoaded;
    configure.loadSource = CConfigure::kSourceServer;
    configure.Software_name = "FromServer";
  };
  completeConfigureForInstall(configure, installStarted, serverAnswer, kLabels);
  EXPECT_EQ(configure.Software_name, "FromServer");

  // A second run (Try again) finds the record loaded and neither asks nor falls back.
  int queries = 0;
  completeConfigureForInstall(configure, installStarted, [&] { ++queries; }, kLabels);
  EXPECT_EQ(queries, 0);
  EXPECT_EQ(configure.Software_name, "FromServer");
  // "XML" in this line means the server's document. A record loaded from configure.xml is logged
  // as "File".
  EXPECT_TRUE(contains(log.messages(), " Configure Load From XML! "));
}

TEST(ConfigureLoading, AsyncAnswerIsParsedOnlyBeforeTheInstallStarts) {
  LogCapture log;
  CConfigure configure(327, 1033, 336);
  std::atomic<bool> installStarted = false;
  int parses = 0;
  // The answer is true because the parse ran, whatever it left in the record; this callback only
  // counts.
  EXPECT_TRUE(parseAsyncAnswerUnlessInstallStarted(configure, installStarted, [&] { ++parses; }));
  installStarted = true;
  EXPECT_FALSE(parseAsyncAnswerUnlessInstallStarted(configure, installStarted, [&] { ++parses; }));
  EXPECT_EQ(parses, 1);
  EXPECT_EQ(log.messages(), std::vector<std::string>{" GetDownloaderInfo(Async) abandon"});
}

// The asynchronous parse and the install thread's loading never overlap, in either order.
TEST(ConfigureLoading, LoadersNeverOverlap) {
  for (bool asyncFirst : {true, false}) {
    CConfigure configure(327, 1033, 336);
    std::atomic<bool> installStarted = false;
    std::atomic<int> inside = 0;
    std::atomic<bool> overlapped = false;
    std::atomic<bool> firstEntered = false;
    // Notes any overlap of the two loaders: fetch_add answers the count before the addition, so a
    // value other than 0 means the other one is inside. The 50 ms leave the second thread time to
    // get in if nothing holds it back.
    auto busy = [&](auto work) {
      firstEntered = true;
      if (inside.fetch_add(1) != 0) overlapped = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      work();
      inside.fetch_sub(1);
    };
    auto asyncParse = [&] {
      parseAsyncAnswerUnlessInstallStarted(configure, installStarted, [&] {
        busy([&] {
          configure.loadState = CConfigure::kLoaded;
          configure.loadSource = CConfigure::kSourceServer;
        });
      });
    };
    // The query callback leaves the record unloaded, so when the install comes first it must end
    // with the labels. When it comes second the record is loaded already and the callback is not
    // called.
    auto install = [&] { completeConfigureForInstall(configure, installStarted, [&] { busy([] {}); }, kLabels); };

    // The two lambdas have different types, so both branches are turned into std::function to give
    // the conditional one type.
    std::thread first(asyncFirst ? std::function<void()>(asyncParse) : std::function<void()>(install));
    // The second starts only once the first holds the loading lock, however slow the machine.
    while (!firstEntered) std::this_thread::yield();
    std::thread second(asyncFirst ? std::function<void()>(install) : std::function<void()>(asyncParse));
    first.join();
    second.join();

    EXPECT_FALSE(overlapped) << asyncFirst;
    EXPECT_EQ(configure.loadState, CConfigure::kLoaded);
    // The install always ends with a finished record: the server's when the asynchronous parse
    // came first, the labels' otherwise.
    EXPECT_EQ(configure.loadSource, asyncFirst ? CConfigure::kSourceServer : CConfigure::kSourceConfigureXml);
  }
}

}  // namespace
