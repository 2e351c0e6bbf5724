/*
 * Checks the screen size and scale lookup, first as plain arithmetic on a given mode, then as real
 * lookups with no display, with a virtual X server and with Wayland sockets that have no
 * compositor behind them. The real lookups are steered through environment variables, held in a
 * ScopedEnvironment while screenResolution runs. Width and height come back through the two
 * reference arguments and the scale as the return value. When no mode is found, the expected
 * answer is 0 by 0 with scale 1.0, so callers can still multiply by the scale.
 */
#include "system/screen_resolution.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "support/scoped_environment.h"
#include "support/xvfb_display.h"

namespace {

using FuntionImpl::screenResolution;
using FuntionImpl::screenResolutionFor;

TEST(ScreenResolution, ScaleIsTheModesWidthOverTheDesktopsWidth) {
  int width = -1;
  int height = -1;
  // 2880 mode pixels over a desktop width of 1920 give 1.5.
  EXPECT_DOUBLE_EQ(screenResolutionFor(platform::DisplayMode{2880, 1620, 1920}, width, height), 1.5);
  EXPECT_EQ(width, 2880);
  EXPECT_EQ(height, 1620);
  EXPECT_DOUBLE_EQ(screenResolutionFor(platform::DisplayMode{1920, 1080, 1920}, width, height), 1.0);
  // A desktop width of 0 cannot be divided by; the scale then has to be 1.0 while the mode itself
  // is still valid.
  EXPECT_DOUBLE_EQ(screenResolutionFor(platform::DisplayMode{1920, 1080, 0}, width, height), 1.0);
}

TEST(ScreenResolution, WithoutADisplay) {
  testing_support::ScopedEnvironment env;
  env.unset("DISPLAY").unset("WAYLAND_DISPLAY");
  // The -1 start values differ from the expected 0, so outputs left unwritten would be noticed.
  int width = -1;
  int height = -1;
  EXPECT_DOUBLE_EQ(screenResolution(width, height), 1.0);
  EXPECT_EQ(width, 0);
  EXPECT_EQ(height, 0);

  env.set("DISPLAY", ":4242");  // nobody there
  EXPECT_DOUBLE_EQ(screenResolution(width, height), 1.0);
  EXPECT_EQ(width, 0);
}

TEST(ScreenResolution, ReadsTheVirtualDisplaysMode) {
  testing_support::XvfbDisplay display(1366, 768);
  ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
  testing_support::ScopedEnvironment env;
  env.set("DISPLAY", display.name());
  int width = 0;
  int height = 0;
  EXPECT_DOUBLE_EQ(screenResolution(width, height), 1.0);
  EXPECT_EQ(width, 1366);
  EXPECT_EQ(height, 768);
}

// A Wayland socket where no compositor answers: left by one that ended, or held by a peer that
// accepts and then says nothing or hangs up at once. The lookup gives no mode, and in bounded
// time.
TEST(ScreenResolution, AWaylandSocketWithoutACompositorGivesNoModeAndDoesNotHang) {
  const std::filesystem::path socketPath = std::filesystem::temp_directory_path() /
                                           ("wayloft-wayland-silent-" + std::to_string(::getpid()));
  // bind fails on a path that exists, so a file left under the same process id has to go first.
  std::filesystem::remove(socketPath);
  struct Case {
    const char* name;
    bool listening;
    bool hangsUp;
  };
  for (const Case& peer : {Case{"dead socket", false, false}, Case{"silent peer", true, false},
                           Case{"peer that hangs up", true, true}}) {
    SCOPED_TRACE(peer.name);
    const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(server, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The zeroed struct and the limit of one byte less than the array keep the path terminated.
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(server, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    if (peer.listening) {
      // Once the socket listens, the kernel completes a connection from the backlog without
      // accept, so the silent peer looks connected and the client is left waiting for a reply.
      ASSERT_EQ(::listen(server, 4), 0);
    }
    std::thread hangUp;
    if (peer.hangsUp) {
      // accept blocks until the lookup connects; the join below therefore relies on the lookup
      // having tried this socket.
      hangUp = std::thread([server] {
        const int fd = ::accept(server, nullptr, nullptr);
        if (fd >= 0) ::close(fd);
      });
    }
    testing_support::ScopedEnvironment env;
    env.unset("DISPLAY").unset("GDK_BACKEND").set("WAYLAND_DISPLAY", socketPath.string());
    int width = -1;
    int height = -1;
    EXPECT_DOUBLE_EQ(screenResolution(width, height), 1.0);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    if (hangUp.joinable()) hangUp.join();
    ::close(server);
    // Closing a socket leaves its file behind, and the next case binds the same path.
    std::filesystem::remove(socketPath);
  }
}

}  // namespace
