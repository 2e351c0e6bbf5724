// One end-to-end session: a private X server (or a headless Wayland compositor), the stand-in
// services serving the signed demo setup, and the real installer program started with its
// settings pointed at them and its folders in a temporary folder; on X the window is driven
// through the display at the places the skin gives its controls. Screenshots (X only) go to the
// build folder's e2e-screenshots. Tests only.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "skinkit/geometry.h"
#include "stage/stage.h"
#include "support/temp_dir.h"
#include "support/weston_display.h"
#include "support/xvfb_display.h"
#include "tools/ui-drive/skin_geometry.h"
#include "tools/ui-drive/x_session.h"

namespace e2e {

inline constexpr const char* kSetupName = "wayloft_wayloft_64.exe";
inline constexpr const char* kMainTitle = "Wayloft";
inline constexpr const char* kBoxTitle = "MSGUIDemo";

enum class DisplayServer { X, Wayland };

class InstallerSession {
 public:
  explicit InstallerSession(DisplayServer server = DisplayServer::X);
  ~InstallerSession();  // ends every process it started that still runs

  // False (with the reason in error()) when the display or the services did not start.
  bool ready() const { return error_.empty(); }
  const std::string& error() const { return error_; }

  stage::Stage& services() { return *stage_; }
  ui_drive::XSession& display() { return *x_; }
  // The compositor of a Wayland session.
  testing_support::WestonDisplay& compositor() { return *weston_; }
  ui_drive::SkinGeometry& geometry() { return geometry_; }
  const std::filesystem::path& folder() const { return temp_.path(); }
  // The X display's name (":N"); empty on Wayland.
  std::string displayName() const { return xvfb_ ? xvfb_->name() : std::string(); }

  // Sets (or replaces) a variable of the installer's environment for the next start; an
  // empty value removes it.
  void setEnvironment(const std::string& name, const std::string& value);
  // Starts the installer; its pid.
  pid_t start(const std::vector<std::string>& arguments = {});
  // What the installer of `pid` printed on its standard output and error.
  std::string output(pid_t pid) const;
  // Ends the installer of `pid` now.
  void kill(pid_t pid);
  // The exit status once it ended within `timeout`.
  std::optional<int> waitForExit(pid_t pid, std::chrono::milliseconds timeout);
  bool running(pid_t pid);

  // Every run's log lines, each run's file after the other.
  std::string logText() const;
  bool waitForLog(const std::string& text, std::chrono::milliseconds timeout, int occurrences = 1) const;

  // The main window of `pid`, once shown.
  std::optional<ui_drive::XWindowId> mainWindow(pid_t pid, std::chrono::milliseconds timeout = std::chrono::seconds(60));
  // Clicks a control of the main window of `pid` in `state`; false when missing.
  bool click(pid_t pid, ui_drive::MainWindowState state, const std::string& control);
  // Clicks a button of the message box of `kind` on the screen.
  bool clickInBox(int kind, const std::string& control);

  // The screen as build/test/e2e-screenshots/<test>-<name>.png.
  void screenshot(const std::string& name);

  // The installed demo product's process, once it runs.
  std::optional<pid_t> waitForProduct(std::chrono::milliseconds timeout);
  // Labels of the funnel events (Universal Analytics hits) with this category and action.
  std::vector<std::string> eventLabels(const std::string& category, const std::string& action) const;

 private:
  testing_support::TempDir temp_;
  std::unique_ptr<testing_support::XvfbDisplay> xvfb_;
  std::unique_ptr<testing_support::WestonDisplay> weston_;
  std::unique_ptr<stage::Stage> stage_;
  std::unique_ptr<ui_drive::XSession> x_;
  ui_drive::SkinGeometry geometry_;
  std::vector<std::string> environment_;
  std::vector<pid_t> started_;
  std::map<pid_t, std::filesystem::path> outputs_;
  std::string error_;
};

}  // namespace e2e
