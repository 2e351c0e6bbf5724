// The real installer driven only through the accessibility bus, as a screen reader user
// would drive it: a session bus of the test's own starts the accessibility bus, and
// tools/ui-drive/atspi_install.py finds the controls by role and name and presses them.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <filesystem>
#include <thread>

#include "platform/process_launcher.h"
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

TEST(AccessibilityEndToEnd, WholeInstallThroughTheAccessibilityBus) {
  e2e::InstallerSession session;
  ASSERT_TRUE(session.ready()) << session.error();
  SessionBus bus(session.folder() / "session-bus");
  ASSERT_TRUE(bus.up()) << "dbus-daemon did not start";
  session.setEnvironment("DBUS_SESSION_BUS_ADDRESS", bus.address());
  session.setEnvironment("NO_AT_BRIDGE", "");  // the bridge to the accessibility bus loads
  // A paced download, so that the progress bar has values to announce.
  stage::Faults paced;
  paced.throttleBytesPerSecond = 256 * 1024;
  session.services().setFaults(std::string("/") + e2e::kSetupName, paced);

  const pid_t pid = session.start();
  ASSERT_GT(pid, 0);
  const std::string environment = "DBUS_SESSION_BUS_ADDRESS='" + bus.address() + "' DISPLAY='" +
                                  session.displayName() + "' NO_AT_BRIDGE=1";
  const auto [status, output] = runDriver(environment, "'Install now' 'Start'");
  std::printf("%s", output.c_str());
  EXPECT_EQ(status, 0) << session.output(pid);
  if (status == 0) {
    EXPECT_TRUE(session.waitForProduct(30s).has_value()) << "the product did not start";
    const auto exit = session.waitForExit(pid, 30s);
    ASSERT_TRUE(exit.has_value());
    EXPECT_EQ(*exit, 0);
  }
  // The bridge met no object it could not read.
  const std::string printed = session.output(pid);
  for (const char* complaint : {"-WARNING **", "-CRITICAL **"}) {
    EXPECT_EQ(printed.find(complaint), std::string::npos) << printed;
  }
}

}  // namespace
