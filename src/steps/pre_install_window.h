// What the pre-install checks need of the main window: its message boxes, the installation
// directory made from its path box, and the switch to the running page. The window
// implements it; tests give a fake. Window thread.
#pragma once

#include <optional>
#include <string>

#include "tables/message_kind.h"

// The message-box kinds the checks show.
inline constexpr int kAppExistBox = tables::MSG_APP_EXIST;
inline constexpr int kPathErrorBox = tables::MSG_PATH_ERROR;
inline constexpr int kNoEnoughSpaceBox = tables::MSG_NO_ENOUGH_SPACE;

class PreInstallWindow {
 public:
  virtual ~PreInstallWindow() = default;
  // Shows the message box of that kind and returns when it is closed.
  virtual void showMessageBox(int kind) = 0;
  // The installation directory from the path box; absent when the box holds no usable folder.
  virtual std::optional<std::string> installDir() const = 0;
  // main_tablayout page 1, page_layout page 1, closebtn enabled.
  virtual void showRunningPage() = 0;
  // For the free functions that hold this window: a debug build of the real window aborts
  // when `what` is called off its thread. Fakes check nothing.
  virtual void checkWindowThread([[maybe_unused]] const char* what) const {}
};
