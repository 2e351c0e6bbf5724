// What a run does to the main window, and all it may do: the pages of a run (running,
// progress, failure, finish), the close button, the message boxes and the configure.xml
// labels of the skin. The main window implements it; the install workflow and its threads
// hold this, never the window. Window thread (checked in debug builds), but for
// runOnWindowThread and showMessageBox, which any thread may call.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "steps/pre_install_window.h"

namespace window {

class RunWindow : public PreInstallWindow {
 public:
  // Runs `task` on the window thread: now when called there, else posted (in call order).
  // Any thread.
  virtual void runOnWindowThread(std::function<void()> task) = 0;

  // A run begins: the window collapsed and centred, the progress text at 0, the failure texts
  // hidden, start_app reading "Start".
  virtual void prepareRunningPage() = 0;
  // The running page's background and the carousel.
  virtual void startRunningPageCarousel() = 0;
  // install_label formatted with the value, install_progress the value as a whole number.
  virtual void showProgress(double value) = 0;
  // The hint that the product is started from its shortcut, in the current language.
  virtual void setShortcutHintText() = 0;
  // closebtn enabled.
  virtual void enableCloseButton() = 0;
  // The failure texts and the warning shown, start_app reading "Try again", the hint hidden.
  virtual void showFailurePage() = 0;
  // The finish area: start_app for NeedStart_flag 1, the shortcut hint for 0.
  virtual void showFinishButtons(int needStartFlag) = 0;
  // The run is over: the carousel timer stopped, main_tablayout page 0, the close button
  // finishing, WM_INSTALL_ENDED posted.
  virtual void endRun() = 0;

  // The message box of `kind` with `detail` (a folder and what is wrong with it) in place of
  // its question; returns when it has been answered. Any thread.
  virtual void showMessageBoxWithDetail(int kind, const std::string& detail) = 0;

  // The text of a configure.xml label of the skin; absent when the skin has no such label.
  virtual std::optional<std::string> configureLabelText(std::string_view name) const = 0;
};

}  // namespace window
