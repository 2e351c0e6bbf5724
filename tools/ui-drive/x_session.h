// A connection to an X display that drives windows as a user would: finds top-level windows
// by title and process, clicks and types through the test extension, and takes pictures of
// windows or the whole screen. For the demo and the end-to-end tests on a private X server
// without a window manager. One thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "skinkit/geometry.h"

namespace ui_drive {

using XWindowId = unsigned long;

class XSession {
 public:
  explicit XSession(const std::string& displayName);
  ~XSession();
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;

  bool ok() const { return display_ != nullptr; }

  // Shown top-level windows named `title`, bottom to top; pid 0 for any process, a negative
  // pid for any process but -pid.
  std::vector<XWindowId> windows(const std::string& title, int pid = 0);
  // Polls until such a window is shown; nothing after `timeout`.
  std::optional<XWindowId> waitForWindow(const std::string& title, int pid, std::chrono::milliseconds timeout);
  bool waitUntilGone(XWindowId window, std::chrono::milliseconds timeout);
  bool isShown(XWindowId window);
  // The process that made the window (_NET_WM_PID); 0 when it did not say.
  int processOf(XWindowId window);
  // Whether no other shown top-level window lies above it.
  bool isOnTop(XWindowId window);

  // The window's place on the screen.
  std::optional<skinkit::Rect> frame(XWindowId window);
  // Moves the pointer to `p` in the window and presses and releases the first button.
  bool click(XWindowId window, skinkit::Point p);
  // Presses and releases a key by its X name ("Down", "Return", "a"; "Shift+Tab" with Shift).
  bool pressKey(const std::string& keyName);

  // The pixels of `area` of the window (the whole window when empty), 0xRRGGBB each.
  std::vector<std::uint32_t> pixels(XWindowId window, skinkit::Rect area = {});
  // The window (0: the whole screen) as a PNG file.
  bool savePng(XWindowId window, const std::filesystem::path& path);

 private:
  void* display_ = nullptr;  // Display*
};

}  // namespace ui_drive
