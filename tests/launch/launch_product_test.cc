// The finish button's launch over the real main window and skin, headless: the direct start
// and the launch-hint window, with small scripts standing in for the product, a recording
// ProcessExit observing the ends, and the plain message box answered by the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>

#include "support/fake_product.h"
#include "launch/launch_product.h"
#include "platform/shell.h"
#include "skinkit/backend/headless_backend.h"
#include "support/recording_event_sink.h"
#include "support/log_capture.h"
#include "window/alient_wnd.h"
#include "window_fixture.h"

namespace {

namespace fs = std::filesystem;
using Event = RecordingEventSink::Event;

// Language key on message_page. hintText() resolves it through the window, so the expected box
// text follows the session's language instead of being spelled out here.
constexpr const char* kHintText = "ClickShortcutToLaunchText";

// Fixture that opens the window, fills the session as a loaded configure would and collects the
// plain message boxes in boxes instead of showing them. Each launching test then picks its path
// with Gif_duration: 0 asks for the direct start, a positive value for the hint window.
class LaunchProductTest : public window_test::WindowTest {
 protected:
  void SetUp() override {
    open();
    wnd->session().configure->loadState = CConfigure::kLoaded;
    wnd->session().configure->Process_name = "Wayloft.exe";
    wnd->session().configure->Software_name = "Wayloft";
    wnd->session().admin_flag = 1;
    // The path edit is filled before GetInstallDir() is asked. The tests then place the product in
    // the folder the window reports, without assuming how it is built from the edit's text.
    wnd->findControl("install_file_path_edit")->setText((temp / "Programs").string());
    installDir = wnd->GetInstallDir().value_or("");
    app.setPlainMessageAnswerForTesting([this](const std::string& text) { boxes.push_back(text); });
    // No run may hang the suite: the loop ends after this long whatever happens.
    app.loop().postDelayed(20000, [this] { app.quit(); });
  }

  // The product goes into bin below the install folder, not into the folder itself; the launch is
  // expected to look there.
  fs::path writeProduct() { return writeFakeProduct(fs::path(installDir) / "bin"); }

  std::string hintText() const { return wnd->GetLanguageText("message_page", kHintText, wnd->session().languageIndex); }

  std::string installDir;
  RecordingEventSink launchEvents;
  std::vector<std::string> boxes;
};

TEST_F(LaunchProductTest, DirectStartReportsAtOnceAndQuits) {
  wnd->session().Gif_duration = 0;
  const fs::path program = writeProduct();
  launch::LaunchProduct(*wnd, launchEvents, exits);

  // The product runs as a process of its own and may write its marker after LaunchProduct has
  // returned, hence the wait. It is an ASSERT because the next check reads the file.
  ASSERT_TRUE(waitForFile(program.parent_path() / "started"));
  EXPECT_EQ(testing_support::readFile(program.parent_path() / "started"), program.parent_path().string() + "\n");
  // Comparing the whole vector fixes order and number too: a stray StartWindowError would fail
  // here.
  EXPECT_EQ(launchEvents.events(), (std::vector<Event>{{"DownloaderInfo00", "Start001", "", false},
                                                       {"Download", "7.ProgramLaunch", "", true},
                                                       {"Download", "9.StartWindow", "0", true},
                                                       {"CrashRate", "Close", "", true}}));
  EXPECT_TRUE(boxes.empty());
  // The direct start ends through one quit and no exit. The hint window's run is the reverse: one
  // exit with code 0 and no quit.
  EXPECT_EQ(exits.quits, 1);
  EXPECT_TRUE(exits.exits.empty());
}

TEST_F(LaunchProductTest, MissingProductShowsTheHintAndStillQuits) {
  ASSERT_FALSE(hintText().empty());
  struct Case {
    // The flag decides which failure line is logged. Whole messages are compared, so the leading
    // blank in the first line and its absence in the second both count.
    int adminFlag;
    const char* line;
  } cases[] = {{0, " CreateProcess failed1 (2)"}, {1, "CreateProcess failed3 (2)"}};
  for (const auto& c : cases) {
    LogCapture log;
    RecordingEventSink events;
    // boxes and exits belong to the fixture and outlive a round, so they are reset by hand; log
    // and events are made anew each time.
    boxes.clear();
    exits.quits = 0;
    wnd->session().Gif_duration = 0;
    wnd->session().admin_flag = c.adminFlag;
    launch::LaunchProduct(*wnd, events, exits);

    const auto lines = log.messages();
    EXPECT_NE(std::find(lines.begin(), lines.end(), c.line), lines.end()) << c.adminFlag;
    EXPECT_EQ(events.events(), (std::vector<Event>{{"DownloaderInfo00", "Start001", "", false},
                                                   {"Download", "7.ProgramLaunch", "", true},
                                                   {"Download", "9.StartWindow", "0", true},
                                                   {"Other", "StartWindowError", "2", false},
                                                   {"CrashRate", "Close", "", true}}));
    EXPECT_EQ(boxes, std::vector<std::string>{hintText()});
    EXPECT_EQ(exits.quits, 1);
  }
}

TEST_F(LaunchProductTest, NetFrameNoticeMeansDirectStart) {
  // A positive value would ask for the hint window. The NetFrameCheck.db written below makes the
  // launch set it to 0, and the direct start follows.
  wnd->session().Gif_duration = 3;
  const fs::path program = writeProduct();
  testing_support::writeFile(fs::path(installDir) / "NetFrameCheck.db", "[Settings]\nNetFrameworkVersion=4.8\n");
  launch::LaunchProduct(*wnd, launchEvents, exits);

  EXPECT_EQ(wnd->session().Gif_duration, 0);
  EXPECT_TRUE(waitForFile(program.parent_path() / "started"));
  const auto events = launchEvents.events();
  // Four events are the sequence of a start without an error. The size is asserted first because
  // the next line indexes into the vector.
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[2], (Event{"Download", "9.StartWindow", "0", true}));
  EXPECT_EQ(exits.quits, 1);
  EXPECT_TRUE(wnd->isVisible());
}

// What the test sees of a launch-hint window while it runs.
struct HintWatch {
  std::string className, title, version;
  bool mainWindowHidden = false;
  bool shown = false;
  bool centred = false;
  // A set keeps each image name once, so its size tells how many different frames were seen,
  // however often the sampler ran.
  std::set<std::string> ringFrames;
};

TEST_F(LaunchProductTest, HintWindowStartsTheProductHoldsAndEndsTheProcess) {
  struct Case {
    bool productPresent;
  } cases[] = {{true}, {false}};
  for (const auto& c : cases) {
    RecordingEventSink events;
    boxes.clear();
    exits.exits.clear();
    // The round before has hidden the main window. Without showing it again, mainWindowHidden
    // would prove nothing in the second round.
    wnd->show();
    wnd->session().Gif_duration = 1;
    const fs::path program = c.productPresent ? writeProduct() : fs::path(installDir) / "bin/Wayloft.exe";
    // Both rounds share installDir, so the product written in the first must go before the second
    // can find it missing.
    if (!c.productPresent) fs::remove(program);
    fs::remove(program.parent_path() / "started");

    HintWatch watch;
    window::CAlientWnd* hint = nullptr;
    // The window's state is copied into watch as it is shown, because the checks run only after
    // LaunchProduct has returned.
    window::CAlientWnd::ScopedShownHookForTesting hook([&](window::CAlientWnd& shown) {
      hint = &shown;
      watch.className = shown.GetWindowClassName();
      watch.title = shown.backend() ? static_cast<skinkit::HeadlessBackend*>(shown.backend())->title() : "";
      watch.version = shown.findControl("version") ? shown.findControl("version")->text() : "";
      watch.mainWindowHidden = !wnd->isVisible();
      watch.shown = shown.isVisible();
      // Centred means equal margins on opposite sides. In a work area from 0 to 1920, a frame from
      // 800 to 1120 is 320 wide and leaves 800 left and right.
      const skinkit::Rect frame = shown.frame(), screen = shown.backend()->workArea();
      watch.centred = frame.width() == 320 && frame.left - screen.left == screen.right - frame.right &&
                      frame.top - screen.top == screen.bottom - frame.bottom;
    });
    const unsigned sampler = app.loop().addTimer(10, [&] {
      if (hint && !hint->isClosing()) watch.ringFrames.insert(hint->findControl("foreImage")->bkImage());
    });
    const auto started = std::chrono::steady_clock::now();
    launch::LaunchProduct(*wnd, events, exits);
    const auto ran = std::chrono::steady_clock::now() - started;
    // The timer's lambda refers to watch and hint, which end with this round; left in the loop, it
    // would reach dead variables in the next one.
    app.loop().removeTimer(sampler);

    EXPECT_EQ(watch.className, "CALIENTWND_UI_Frame");
    EXPECT_EQ(watch.title, "Wayloft");
    EXPECT_EQ(watch.version, "Wayloft");
    EXPECT_TRUE(watch.mainWindowHidden);
    EXPECT_TRUE(watch.shown);
    EXPECT_TRUE(watch.centred);
    EXPECT_EQ(exits.exits, std::vector<int>{0});
    EXPECT_EQ(exits.quits, 0);
    std::vector<Event> expected{{"DownloaderInfo00", "Start001", "", false},
                                {"Download", "7.ProgramLaunch", "", false},
                                {"Download", "9.StartWindow", "1", false}};
    if (c.productPresent) {
      // No waiting here, unlike in the direct start: the hold has passed by the time LaunchProduct
      // returns.
      EXPECT_TRUE(fs::exists(program.parent_path() / "started"));
      EXPECT_TRUE(boxes.empty());
      // The hold is a sleep of the hold time after the start: never shorter.
      EXPECT_GE(ran, std::chrono::seconds(1));
      EXPECT_GE(watch.ringFrames.size(), 2u);
      for (const auto& frame : watch.ringFrames) EXPECT_TRUE(frame.starts_with("skin/gif/bg")) << frame;
    } else {
      // The error is added before the closing event, since the vectors are compared in order.
      expected.push_back({"Other", "StartWindowError", "2", false});
      EXPECT_EQ(boxes, std::vector<std::string>{hintText()});
    }
    expected.push_back({"CrashRate", "Close", "", true});
    EXPECT_EQ(events.events(), expected);
  }
}

TEST_F(LaunchProductTest, RevealShowsTheDownloadedFile) {
  std::vector<std::string> revealed;
  // Stands in for the shell's reveal and reports success. The test creates neither the folder nor
  // the file; only the path handed over is compared.
  platform::ScopedShellRevealForTesting reveal([&](const std::string& path) {
    revealed.push_back(path);
    return true;
  });
  wnd->session().downloadFolder = (temp / "desktop/wayloft_wayloft_64").string();
  launch::RevealDownloadedFile(*wnd);
  EXPECT_EQ(revealed, std::vector<std::string>{wnd->session().downloadFolder + "/" + wnd->GetDownloadFileName()});
}

}  // namespace
