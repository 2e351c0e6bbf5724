// What the pre-install checks need of the main window: its message boxes, the installation
// directory made from its path box, and the switch to the running page. The window
// implements it; tests give a fake. Window thread.
#pragma once

#include <optional>
#include <string>

// The message-box kinds the checks show.
inline constexpr int kAppExistBox = 3;
inline constexpr int kPathErrorBox = 4;
inline constexpr int kNoEnoughSpaceBox = 11;

class PreInstallWindow {
 public:
  virtual ~PreInstallWindow() = default;
  // Shows the message box of that kind and returns when it is closed.
  virtual void showMessageBox(int kind) = 0;
  // The installation directory from the path box; absent when the box holds no usable folder.
  virtual std::optional<std::string> installDir() const = 0;
  // main_tablayout page 1, page_layout page 1, closebtn enabled.
  virtual void showRunningPage() = 0;
};
