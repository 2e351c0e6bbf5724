// The main window as a run sees it (RunWindow): the pages and controls a run changes.
#include <algorithm>

#include "skinkit/container.h"
#include "skinkit/controls/progress.h"
#include "window/format_text.h"
#include "window/install_ui_main_wnd.h"
#include "window/window_messages.h"

namespace window {
namespace {

// Switched as a group: prepareRunningPage hides them and showFailurePage shows them, so a control
// added here follows both.
constexpr const char* kFailureControls[] = {"text_fail_retry", "text_fail_advice", "img_warning"};

}  // namespace

std::optional<std::string> InstallUIMainWnd::installDir() const {
  windowThread_.check("RunWindow::installDir");
  return GetInstallDir();
}

std::optional<std::string> InstallUIMainWnd::configureLabelText(std::string_view name) const {
  windowThread_.check("RunWindow::configureLabelText");
  return controlText(name);
}

// Moves both tab layouts to page 1; endRun itself moves only main_tablayout back.
void InstallUIMainWnd::showRunningPage() {
  windowThread_.check("RunWindow::showRunningPage");
  if (auto* pages = find<skinkit::TabLayout>("main_tablayout")) pages->selectItem(1);
  if (auto* pages = find<skinkit::TabLayout>("page_layout")) pages->selectItem(1);
  enableCloseButton();
}

// Also clears what showFailurePage left behind, so that a retry starts with the failure texts
// hidden and start_app no longer reading as a retry button.
void InstallUIMainWnd::prepareRunningPage() {
  windowThread_.check("RunWindow::prepareRunningPage");
  // Collapsing comes first, so that the window is centred at its collapsed size.
  collapse();
  centerWindow();
  if (auto* label = findControl("install_label")) label->setText(formatWithNumber(progressFormat, 0));
  for (const char* name : kFailureControls) {
    if (auto* control = findControl(name)) control->setVisible(false);
  }
  if (auto* start = findControl("start_app")) {
    start->setText(GetLanguageText("install_page", "start_app", session_.languageIndex));
  }
}

void InstallUIMainWnd::startRunningPageCarousel() {
  windowThread_.check("RunWindow::startRunningPageCarousel");
  if (auto* background = findControl("backgroudlayout")) background->setBkImage("skin/backgroud_complete.png");
  startAnimation();
}

void InstallUIMainWnd::showProgress(double value) {
  windowThread_.check("RunWindow::showProgress");
  // The label gets the value as it is, while the bar is clamped to 0..100 and cut to a whole
  // number: 99.9 sets the bar to 99, and 104.2 sets it to 100.
  if (auto* label = findControl("install_label")) label->setText(formatWithNumber(progressFormat, value));
  if (auto* bar = find<skinkit::Progress>("install_progress")) {
    bar->setValue(static_cast<int>(std::clamp(value, 0.0, 100.0)));
  }
}

// Sets the words only; whether the hint is visible is decided by showFinishButtons and
// showFailurePage.
void InstallUIMainWnd::setShortcutHintText() {
  windowThread_.check("RunWindow::setShortcutHintText");
  if (auto* hint = findControl("text_startshortcut")) {
    hint->setText("{f 18}" + GetLanguageText("message_page", "ClickShortcutToLaunchText", session_.languageIndex) +
                  "{/f}");
  }
}

void InstallUIMainWnd::enableCloseButton() {
  windowThread_.check("RunWindow::enableCloseButton");
  if (auto* close = findControl("closebtn")) close->setEnabled(true);
}

void InstallUIMainWnd::showFailurePage() {
  windowThread_.check("RunWindow::showFailurePage");
  for (const char* name : kFailureControls) {
    if (auto* control = findControl(name)) control->setVisible(true);
  }
  if (auto* start = findControl("start_app")) {
    // The button now offers the retry, so it must be clickable as well as visible, whatever state
    // the run left it in.
    start->setEnabled(true);
    start->setText(GetLanguageText("install_page", "retry_btn", session_.languageIndex));
    start->setVisible(true);
  }
  if (auto* hint = findControl("text_startshortcut")) hint->setVisible(false);
}

// Compares with exactly 1 and 0, so the button and the hint are never both made visible here;
// another value, such as 2, hides both.
void InstallUIMainWnd::showFinishButtons(int needStartFlag) {
  windowThread_.check("RunWindow::showFinishButtons");
  if (auto* start = findControl("start_app")) start->setVisible(needStartFlag == 1);
  if (auto* hint = findControl("text_startshortcut")) hint->setVisible(needStartFlag == 0);
}

void InstallUIMainWnd::endRun() {
  windowThread_.check("RunWindow::endRun");
  // The carousel draws straight onto the window, so its timer stops before the page changes; a
  // later tick could paint a slide over page 0.
  killTimer(kAnimationTimer);
  if (auto* pages = find<skinkit::TabLayout>("main_tablayout")) pages->selectItem(0);
  // Set before the message is posted, so the handler of WM_INSTALL_ENDED already finds the
  // finishing kind in place.
  closeRequestKind = tables::MSG_FINISH;
  postMessage(WM_INSTALL_ENDED);
}

}  // namespace window
