// The real installer driven only through the accessibility bus, as a screen reader user
// would drive it: a session bus of the test's own starts the accessibility bus, and
// tools/ui-drive/atspi_install.py finds the controls by role and name and presses them; on a
// private X server and on a headless Wayland compositor.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <filesystem>
#include <future>
#include <thread>

#include "platform/process_launcher.h"
#include "support/weston_display.h"
#include "tests/e2e/installer_session.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A session bus for the test's lifetime; the accessibility bus is started from it on demand.
class SessionBus {
 public:
  explicit SessionBus(const fs::path& socket) : socket_(socket) {
    auto launched = platform::launchProcess(
        "/usr/bin/dbus-daemon", {"dbus-daemon", "--session", "--nofork", "--address=" + address()});
    if (launched.process) daemon_.emplace(std::move(*launched.process));
    for (int i = 0; i < 250 && !fs::exists(socket_); ++i) std::this_thread::sleep_for(20ms);
  }
  ~SessionBus() {
    if (!daemon_) return;
    ::kill(daemon_->pid(), SIGTERM);
    daemon_->waitFor(5s);
  }
  bool up() const { return daemon_ && fs::exists(socket_); }
  std::string address() const { return "unix:path=" + socket_.string(); }

 private:
  fs::path socket_;
  std::optional<platform::ChildProcess> daemon_;
};

// Runs the driver script under the system Python, the one Debian's pyatspi is built for; its exit
// status and what it printed.
std::pair<int, std::string> runDriver(const std::string& environment, const std::string& arguments) {
  const std::string command = environment + " /usr/bin/python3 " WAYLOFT_E2E_ATSPI_DRIVER " " + arguments + " 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return {-1, "popen failed"};
  std::string output;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
  const int status = ::pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

// GLib, GTK and the bridge to the accessibility bus complained of nothing.
void expectNoWarnings(const std::string& printed) {
  for (const char* complaint : {"-WARNING **", "-CRITICAL **", "-ERROR **"}) {
    EXPECT_EQ(printed.find(complaint), std::string::npos) << printed;
  }
}

// The installer started on `session` with the accessibility bus, its download paced so that the
// progress bar has values to announce; its pid.
pid_t startWithTheBus(e2e::InstallerSession& session, const SessionBus& bus) {
  session.setEnvironment("DBUS_SESSION_BUS_ADDRESS", bus.address());
  session.setEnvironment("NO_AT_BRIDGE", "");  // the bridge to the accessibility bus loads
  stage::Faults paced;
  paced.throttleBytesPerSecond = 256 * 1024;
  session.services().setFaults(std::string("/") + e2e::kSetupName, paced);
  return session.start();
}

// The driver's run ended with Start pressed: the product runs and the installer ends with 0.
void expectTheProductStartedAndTheInstallerEnded(e2e::InstallerSession& session, pid_t pid,
                                                 const std::pair<int, std::string>& driven) {
  std::printf("%s", driven.second.c_str());
  EXPECT_EQ(driven.first, 0) << session.output(pid);
  if (driven.first != 0) return;
  EXPECT_TRUE(session.waitForProduct(30s).has_value()) << "the product did not start";
  const auto exit = session.waitForExit(pid, 30s);
  ASSERT_TRUE(exit.has_value());
  EXPECT_EQ(*exit, 0);
}

TEST(AccessibilityEndToEnd, WholeInstallThroughTheAccessibilityBus) {
  e2e::InstallerSession session;
  ASSERT_TRUE(session.ready()) << session.error();
  SessionBus bus(session.folder() / "session-bus");
  ASSERT_TRUE(bus.up()) << "dbus-daemon did not start";
  const pid_t pid = startWithTheBus(session, bus);
  ASSERT_GT(pid, 0);
  const std::string environment = "DBUS_SESSION_BUS_ADDRESS='" + bus.address() + "' DISPLAY='" +
                                  session.displayName() + "' NO_AT_BRIDGE=1";
  expectTheProductStartedAndTheInstallerEnded(session, pid, runDriver(environment, "'Install now' 'Start'"));
  expectNoWarnings(session.output(pid));
}

using View = testing_support::WestonDisplay::View;

std::optional<View> viewTitled(e2e::InstallerSession& session, const std::string& title,
                               std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    for (const View& view : session.compositor().views())
      if (view.title == title) return view;
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(100ms);
  }
}

// The same install on a Wayland compositor (weston, headless) through GTK's Wayland backend, with
// no X server at all: the window is shown where the compositor puts it and moves when its
// caption is dragged, a second start ends at once leaving one window, the question box on
// closing comes up over the window, and nothing on the way warns.
TEST(AccessibilityEndToEnd, WholeInstallOnAWaylandCompositor) {
  e2e::InstallerSession session(e2e::DisplayServer::Wayland);
  ASSERT_TRUE(session.ready()) << session.error();
  SessionBus bus(session.folder() / "session-bus");
  ASSERT_TRUE(bus.up()) << "dbus-daemon did not start";
  const pid_t pid = startWithTheBus(session, bus);
  ASSERT_GT(pid, 0);
  const auto shown = viewTitled(session, e2e::kMainTitle, 60s);
  ASSERT_TRUE(shown.has_value()) << session.output(pid) << session.compositor().log();
  ASSERT_TRUE(session.waitForLog(" Request For Product Config", 30s));
  // The screen as the compositor announces it (weston's default output), not through X.
  EXPECT_TRUE(session.waitForLog(" Screen: 1280*800, 1\n", 0ms)) << session.logText();

  // Pressed in the caption (left of the title picture, above the Install button) and dragged:
  // the compositor moves the window.
  auto& seat = session.compositor();
  seat.movePointer(shown->x + 40, shown->y + 120);
  std::this_thread::sleep_for(300ms);
  seat.pressButton();
  std::this_thread::sleep_for(500ms);
  for (int step = 1; step <= 10; ++step) {
    seat.movePointer(shown->x + 40 + 8 * step, shown->y + 120 + 5 * step);
    std::this_thread::sleep_for(50ms);
  }
  seat.releaseButton();
  std::this_thread::sleep_for(300ms);
  const auto moved = viewTitled(session, e2e::kMainTitle, 5s);
  ASSERT_TRUE(moved.has_value());
  EXPECT_EQ(moved->x - shown->x, 80);
  EXPECT_EQ(moved->y - shown->y, 50);

  // A second start asks the first to present its window, handing over the token its launcher
  // gave it, and ends.
  session.setEnvironment("XDG_ACTIVATION_TOKEN", "wayloft-e2e-token");
  const pid_t second = session.start();
  session.setEnvironment("XDG_ACTIVATION_TOKEN", "");
  ASSERT_GT(second, 0);
  const auto secondExit = session.waitForExit(second, 30s);
  ASSERT_TRUE(secondExit.has_value());
  EXPECT_EQ(*secondExit, 0);
  int windows = 0;
  for (const View& view : session.compositor().views()) windows += view.title == e2e::kMainTitle;
  EXPECT_EQ(windows, 1);
  expectNoWarnings(session.output(second));

  // The whole run through the bus, with the question on closing answered No on the way; the
  // question box is watched for meanwhile.
  const std::string environment = "DBUS_SESSION_BUS_ADDRESS='" + bus.address() + "' NO_AT_BRIDGE=1";
  auto driving = std::async(std::launch::async, runDriver, environment, "'Install now' 'Start' 'Close' 'No'");
  std::optional<View> box;
  bool boxOnTop = false;
  while (driving.wait_for(100ms) != std::future_status::ready) {
    const auto views = session.compositor().views();  // topmost first
    for (std::size_t i = 0; !box && i < views.size(); ++i) {
      if (views[i].title != e2e::kBoxTitle) continue;
      box = views[i];
      for (std::size_t j = i + 1; j < views.size(); ++j) boxOnTop |= views[j].title == e2e::kMainTitle;
    }
  }
  expectTheProductStartedAndTheInstallerEnded(session, pid, driving.get());
  ASSERT_TRUE(box.has_value()) << "the question box was not shown";
  EXPECT_TRUE(boxOnTop) << "the question box is not over the window";
  expectNoWarnings(session.output(pid));
}

}  // namespace
