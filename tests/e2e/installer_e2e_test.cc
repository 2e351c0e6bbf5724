// The real installer program in a real GTK window on a private X server, against the
// stand-in services: clicked through the display as a user would.
#include <gmock/gmock.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <set>
#include <thread>

#include "support/error_looking_lines.h"
#include "tests/e2e/installer_session.h"
#include "tables/message_kind.h"

namespace {

using namespace std::chrono_literals;
using e2e::InstallerSession;
using ui_drive::MainWindowState;

constexpr auto kStartTimeout = 60s;
// Only a run that hangs takes this long; the waits end when the log says the run got there.
constexpr auto kRunTimeout = 300s;
// The same for the program's answer to a click.
constexpr auto kAnswerTimeout = 60s;

class InstallerEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(session.ready()) << session.error(); }

  // Starts the installer and waits for its window.
  pid_t startShown() {
    const pid_t pid = session.start();
    EXPECT_GT(pid, 0);
    EXPECT_TRUE(session.mainWindow(pid, kStartTimeout)) << "the installer window never showed";
    // The first frame reaches the server.
    std::this_thread::sleep_for(500ms);
    return pid;
  }

  // The download runs at `bytesPerSecond`, so that it is seen in progress.
  void throttleDownload(std::uint64_t bytesPerSecond) {
    stage::Faults faults;
    faults.throttleBytesPerSecond = bytesPerSecond;
    session.services().setFaults(std::string("/") + e2e::kSetupName, faults);
  }

  void expectEndsWithZero(pid_t pid, std::chrono::milliseconds timeout) {
    const auto status = session.waitForExit(pid, timeout);
    ASSERT_TRUE(status.has_value()) << "the installer did not end";
    EXPECT_EQ(*status, 0);
  }

  InstallerSession session;
};

TEST_F(InstallerEndToEnd, WholeInstallThroughTheWindow) {
  throttleDownload(256 * 1024);
  const pid_t pid = startShown();
  session.screenshot("1-install");
  ASSERT_TRUE(session.click(pid, MainWindowState::Install, "install_btn"));

  // The progress bar moves while the download runs slowly; once it has been seen moving, the
  // download goes at full speed, so the rest of the run takes what the machine needs for it,
  // not what the throttled file would (on a busy machine that passed two minutes).
  const auto bar = session.geometry().mainWindow(MainWindowState::Running, "install_progress");
  ASSERT_TRUE(bar.has_value());
  const auto window = session.mainWindow(pid);
  ASSERT_TRUE(window.has_value());
  std::set<std::vector<std::uint32_t>> barPictures;
  auto finished = [&] { return session.waitForLog(" Install Totally Take ", 0ms); };
  while (barPictures.size() < 3 && !finished() && session.running(pid)) {
    barPictures.insert(session.display().pixels(*window, *bar));
    if (barPictures.size() == 2) session.screenshot("2-running");
    std::this_thread::sleep_for(200ms);
  }
  session.services().clearFaults(std::string("/") + e2e::kSetupName);
  ASSERT_TRUE(session.waitForLog(" Install Totally Take ", kRunTimeout)) << session.logText();
  EXPECT_GE(barPictures.size(), 3u) << "the progress bar did not move";

  std::this_thread::sleep_for(800ms);
  session.screenshot("3-finished");
  ASSERT_TRUE(session.click(pid, MainWindowState::Finished, "start_app"));
  const auto product = session.waitForProduct(30s);
  ASSERT_TRUE(product.has_value()) << "the product did not start";
  session.screenshot("4-product");
  expectEndsWithZero(pid, 30s);
  EXPECT_EQ(session.eventLabels("Download", "7.ProgramLaunch").size(), 1u);
  EXPECT_THAT(testing_support::errorLookingLines(session.logText()), ::testing::IsEmpty());
}

TEST_F(InstallerEndToEnd, ASecondStartBringsTheFirstWindowForward) {
  const pid_t first = startShown();
  const auto window = session.mainWindow(first);
  ASSERT_TRUE(window.has_value());

  // Another window covers the installer's.
  Display* display = XOpenDisplay(session.displayName().c_str());
  ASSERT_NE(display, nullptr);
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  const Window cover = XCreateWindow(display, DefaultRootWindow(display), 0, 0, 1280, 800, 0, CopyFromParent,
                                     InputOutput, CopyFromParent, CWOverrideRedirect, &attributes);
  XMapRaised(display, cover);
  XSync(display, False);
  ASSERT_FALSE(session.display().isOnTop(*window));

  const pid_t second = session.start();
  expectEndsWithZero(second, kStartTimeout);
  bool onTop = false;
  for (int k = 0; k < 50 && !onTop; ++k) {
    onTop = session.display().isOnTop(*window);
    if (!onTop) std::this_thread::sleep_for(100ms);
  }
  EXPECT_TRUE(onTop) << "the first window was not brought forward";
  session.screenshot("forward");
  EXPECT_TRUE(session.running(first));
  EXPECT_EQ(session.display().windows(e2e::kMainTitle).size(), 1u);
  XDestroyWindow(display, cover);
  XCloseDisplay(display);
}

TEST_F(InstallerEndToEnd, OfTwoStartsAtOnceOneEndsWithoutShowing) {
  const pid_t one = session.start();
  const pid_t two = session.start();
  // Whichever lost the instance lock ends; the other shows its window.
  pid_t ended = 0;
  const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
  while (ended == 0 && std::chrono::steady_clock::now() < deadline) {
    for (pid_t pid : {one, two}) {
      if (auto status = session.waitForExit(pid, 0ms)) {
        EXPECT_EQ(*status, 0);
        ended = pid;
      }
    }
    std::this_thread::sleep_for(100ms);
  }
  ASSERT_NE(ended, 0) << "neither start ended";
  const pid_t kept = ended == one ? two : one;
  ASSERT_TRUE(session.mainWindow(kept, kStartTimeout));
  // A start that came after the first window listened is handed over instead of logging.
  if (session.logText().find(" Already exist instance, id is: ") != std::string::npos) {
    EXPECT_TRUE(session.waitForLog(" Already exist instance, id is: 327", 0ms));
  }
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(session.display().windows(e2e::kMainTitle).size(), 1u);
  EXPECT_TRUE(session.display().windows(e2e::kMainTitle, ended).empty());
  session.screenshot("one-window");
}

// Only keys reach the window: the focus starts on Install, Tab and Shift+Tab walk the page,
// Space toggles the consent, Enter presses the focused button, and the finished page's Start
// has the focus when it comes.
TEST_F(InstallerEndToEnd, WholeInstallWithTheKeyboardAlone) {
  const pid_t pid = startShown();
  for (const char* key : {"Tab", "space", "space", "Shift+Tab", "Return"}) {
    ASSERT_TRUE(session.display().pressKey(key)) << key;
    std::this_thread::sleep_for(150ms);
  }
  ASSERT_TRUE(session.waitForLog(" Install Totally Take ", kRunTimeout)) << session.logText();
  std::this_thread::sleep_for(800ms);
  session.screenshot("finished");
  ASSERT_TRUE(session.display().pressKey("Return"));
  ASSERT_TRUE(session.waitForProduct(30s).has_value()) << "the product did not start";
  expectEndsWithZero(pid, 30s);
}

// On a scale-2 display the window keeps its size in units on twice the pixels, drawn at
// that resolution: the text of Install is not a doubled 1x frame.
TEST_F(InstallerEndToEnd, AtScaleTwoTheWindowIsDrawnOnTwiceThePixels) {
  session.setEnvironment("GDK_SCALE", "2");
  const pid_t pid = startShown();
  const auto window = session.mainWindow(pid);
  ASSERT_TRUE(window.has_value());
  const auto frame = session.display().frame(*window);
  ASSERT_TRUE(frame.has_value());
  EXPECT_EQ(frame->width(), 2 * 650);
  EXPECT_EQ(frame->height(), 2 * 360);
  session.screenshot("scale-2");
  const auto button = session.geometry().mainWindow(MainWindowState::Install, "install_btn");
  ASSERT_TRUE(button.has_value());
  const skinkit::Rect area{2 * button->left, 2 * button->top, 2 * button->right, 2 * button->bottom};
  const std::vector<std::uint32_t> pixels = session.display().pixels(*window, area);
  const int width = area.width();
  int unevenBlocks = 0;
  for (int y = 0; y + 1 < area.height(); y += 2)
    for (int x = 0; x + 1 < width; x += 2) {
      const std::uint32_t p = pixels[static_cast<std::size_t>(y * width + x)];
      unevenBlocks += pixels[static_cast<std::size_t>(y * width + x + 1)] != p ||
                      pixels[static_cast<std::size_t>((y + 1) * width + x)] != p ||
                      pixels[static_cast<std::size_t>((y + 1) * width + x + 1)] != p;
    }
  EXPECT_GT(unevenBlocks, 50);
  session.kill(pid);
}

TEST_F(InstallerEndToEnd, TheLanguageListSwitchesTheTexts) {
  const pid_t pid = startShown();
  ASSERT_TRUE(session.click(pid, MainWindowState::Install, "install_setting"));
  std::this_thread::sleep_for(500ms);
  const auto window = session.mainWindow(pid);
  const auto button = session.geometry().mainWindow(MainWindowState::Settings, "install_btn");
  ASSERT_TRUE(window && button);
  const auto englishButton = session.display().pixels(*window, *button);

  ASSERT_TRUE(session.click(pid, MainWindowState::Settings, "language_combox"));
  std::this_thread::sleep_for(700ms);
  session.screenshot("1-list");
  // The list opens on the current language; two down is another one.
  for (const char* key : {"Down", "Down", "Return"}) ASSERT_TRUE(session.display().pressKey(key));

  bool switched = false;
  for (int k = 0; k < 100 && !switched; ++k) {
    for (const std::string& label : session.eventLabels("DownloaderInfo00", "LanguageSetting")) {
      switched = switched || label != "ChangeLanguageToEnglish";
    }
    if (!switched) std::this_thread::sleep_for(100ms);
  }
  EXPECT_TRUE(switched) << "no change of language was reported";
  std::this_thread::sleep_for(500ms);
  EXPECT_NE(session.display().pixels(*window, *button), englishButton) << "the texts did not change";
  session.screenshot("2-switched");
}

TEST_F(InstallerEndToEnd, ClosingDuringTheDownloadAsksFirst) {
  // Margin: at 2 KiB/s a 1 MiB segment takes over eight minutes, so the download is still
  // running when both questions have been answered, however busy the machine; and it still
  // flows faster than the 1 KiB/s below which the installer gives up on it.
  throttleDownload(2 * 1024);
  const pid_t pid = startShown();
  ASSERT_TRUE(session.click(pid, MainWindowState::Install, "install_btn"));
  ASSERT_TRUE(session.services().waitForRequests(std::string("/") + e2e::kSetupName, 1, kAnswerTimeout));

  // No: the box goes and the download goes on.
  ASSERT_TRUE(session.click(pid, MainWindowState::Running, "closebtn"));
  ASSERT_TRUE(session.waitForLog(" ShowMsgBox: 2", kAnswerTimeout)) << session.logText();
  const auto box = session.display().waitForWindow(e2e::kBoxTitle, 0, kAnswerTimeout);
  ASSERT_TRUE(box.has_value());
  std::this_thread::sleep_for(500ms);
  session.screenshot("1-question");
  ASSERT_TRUE(session.clickInBox(tables::MSG_CANCEL, "btn_no"));
  ASSERT_TRUE(session.waitForLog(" Message box MSG_CANCEL answered: no", kAnswerTimeout)) << session.logText();
  EXPECT_TRUE(session.display().waitUntilGone(*box, kAnswerTimeout));
  EXPECT_TRUE(session.running(pid));
  EXPECT_FALSE(session.waitForLog(" Install Totally Take ", 0ms));

  // Yes: the installer ends.
  ASSERT_TRUE(session.click(pid, MainWindowState::Running, "closebtn"));
  ASSERT_TRUE(session.waitForLog(" ShowMsgBox: 2", kAnswerTimeout, 2)) << session.logText();
  std::this_thread::sleep_for(500ms);
  ASSERT_TRUE(session.clickInBox(tables::MSG_CANCEL, "btn_yes"));
  expectEndsWithZero(pid, 60s);
}

TEST_F(InstallerEndToEnd, AFailedDownloadIsTriedAgain) {
  stage::Faults missing;
  missing.status = 404;
  session.services().setFaults(std::string("/") + e2e::kSetupName, missing);
  const pid_t pid = startShown();
  ASSERT_TRUE(session.click(pid, MainWindowState::Install, "install_btn"));
  ASSERT_TRUE(session.waitForLog(" ShowMsgBox: ", kRunTimeout)) << session.logText();
  std::this_thread::sleep_for(500ms);
  session.screenshot("1-failure-box");
  // The run's log tells the failure on its own, while the box is still up: the URL's answer
  // once, then its count, and the summary.
  const std::string failedLog = session.logText();
  const int kind = std::stoi(failedLog.substr(failedLog.find(" ShowMsgBox: ") + 13));
  EXPECT_NE(failedLog.find(" [Run failed] step: download, URL: "), std::string::npos) << failedLog;
  const std::string answered = " [Error]: the server answered 404 for ";
  auto count = [&failedLog](const std::string& text) {
    int found = 0;
    for (auto at = failedLog.find(text); at != std::string::npos; at = failedLog.find(text, at + 1)) ++found;
    return found;
  };
  // A line of its own is preceded by the thread's id; the count line has it after its colon.
  EXPECT_EQ(count(") " + answered), 1) << failedLog;
  EXPECT_EQ(count(" more times:" + answered), 1) << failedLog;
  EXPECT_NE(failedLog.find(", error: HTTP 404, shown: MSG_URL_FAILED"), std::string::npos) << failedLog;
  const bool hasNo = session.geometry().messageBox(kind, "btn_no").has_value();
  ASSERT_TRUE(session.clickInBox(kind, hasNo ? "btn_no" : "btn_yes"));
  ASSERT_TRUE(session.waitForLog(" answered: ", 20s)) << session.logText();
  std::this_thread::sleep_for(800ms);
  session.screenshot("2-try-again");

  session.services().clearFaults(std::string("/") + e2e::kSetupName);
  ASSERT_TRUE(session.click(pid, MainWindowState::Finished, "start_app"));
  ASSERT_TRUE(session.waitForLog(" Install Totally Take ", kRunTimeout)) << session.logText();
  std::this_thread::sleep_for(800ms);
  session.screenshot("3-finished");
  EXPECT_FALSE(session.eventLabels("Download", "8.DownFail").empty());
  EXPECT_FALSE(session.eventLabels("DownloaderInfo00", "InstallFinish001").empty());
}

}  // namespace

namespace {

// Only the exact word opens the console copy of the log.
TEST_F(InstallerEndToEnd, OnlyDebugCopiesTheLogToTheStandardOutput) {
  const std::pair<std::vector<std::string>, bool> cases[] = {
      {{"debug"}, true}, {{"Debug"}, false}, {{"debug", "now"}, false}, {{}, false}};
  int runs = 0;
  for (const auto& [arguments, console] : cases) {
    SCOPED_TRACE(arguments.empty() ? "(none)" : arguments.front() + " (" + std::to_string(arguments.size()) + ")");
    const pid_t pid = session.start(arguments);
    ASSERT_TRUE(session.mainWindow(pid, kStartTimeout));
    ASSERT_TRUE(session.waitForLog(" Request For Product Config -- ", 10s, ++runs));
    session.kill(pid);
    const std::string printed = session.output(pid);
    EXPECT_EQ(printed.rfind("test\n", 0) == 0, console) << printed;
    EXPECT_EQ(printed.find(" Request For Product Config -- ") != std::string::npos, console) << printed;
    // Nor does the console show a fault where there was none (a firewall Linux does not have).
    EXPECT_THAT(testing_support::errorLookingLines(printed), ::testing::IsEmpty());
  }
}

}  // namespace
