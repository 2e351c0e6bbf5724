#include "install/run_end.h"

#include "config/configure.h"
#include "download/request_counter.h"
#include "install/install_run.h"
#include "log/log.h"
#include "skinkit/container.h"
#include "window/install_ui_main_wnd.h"
#include "window/message_kind.h"
#include "window/window_messages.h"

namespace install {
namespace {

void setVisible(window::InstallUIMainWnd& w, const char* name, bool visible) {
  if (auto* control = w.findControl(name)) control->setVisible(visible);
}

}  // namespace

void enableCloseButton(const InstallRun& run) {
  run.onWindow([](window::InstallUIMainWnd& w) {
    if (auto* close = w.findControl("closebtn")) close->setEnabled(true);
  });
}

void closeRun(const InstallRun& run) {
  run.onWindow([](window::InstallUIMainWnd& w) { w.killTimer(window::kAnimationTimer); });
  run.onWindow([](window::InstallUIMainWnd& w) {
    if (auto* pages = w.find<skinkit::TabLayout>("main_tablayout")) pages->selectItem(0);
  });
  run.onWindow([](window::InstallUIMainWnd& w) {
    w.closeRequestKind = window::MSG_FINISH;
    w.postMessage(window::WM_INSTALL_ENDED);
  });
}

void endOfRunSteps(const InstallRun& run) {
  enableCloseButton(run);
  closeRun(run);
}

void ShowFailurePage(const InstallRun& run) {
  run.sendEvent("Download", "8.DownFail", run.firstOrRetry());
  run.onWindow([](window::InstallUIMainWnd& w) {
    for (const char* name : {"text_fail_retry", "text_fail_advice", "img_warning"}) setVisible(w, name, true);
    if (auto* start = w.findControl("start_app")) {
      start->setEnabled(true);
      start->setText(w.GetLanguageText("install_page", "retry_btn", w.languageIndex));
      start->setVisible(true);
    }
    setVisible(w, "text_startshortcut", false);
  });
}

int failureBoxKind(int code, bool proxyRefused) {
  switch (code) {
    case -1:
      return proxyRefused ? window::MSG_PROXY_REFUSED : window::MSG_URL_FAILED;
    case -2:
      return window::MSG_INTERNET_FAILED;
    case -3:
    case -4:
      return window::MSG_INTERNET_TIMEOUT;
    case -6:
      return window::MSG_NO_ENOUGH_SPACE;
    case kSignatureFailed:
      return window::MSG_VERIFY_FAILED;
    default:
      return 0;
  }
}

int failRun(const InstallRun& run, int code, bool proxyRefused) {
  const int box = failureBoxKind(code, proxyRefused);
  if (box == 0) {
    run.sendEvent("DownloaderInfo00", "DownloaderFailed", "Unknown");
    return kRunFailed;
  }
  run.sendEvent("DownloaderInfo00", "DownloaderFailed", std::to_string(code));
  if (code == -4) addRequestTooMuchTimes(run.configure().Software_name);
  run.showMessageBox(box);
  enableCloseButton(run);
  ShowFailurePage(run);
  closeRun(run);
  return kRunFailed;
}

int failStorage(const InstallRun& run) {
  LOG(INFO) << " Download folder cannot be created";
  run.sendEvent("DownloaderInfo00", "DownloaderFailed", "Unknown");
  run.showMessageBox(window::MSG_NO_ENOUGH_SPACE);
  enableCloseButton(run);
  ShowFailurePage(run);
  closeRun(run);
  return kRunFailed;
}

int failInstallation(const InstallRun& run, int counter) {
  LOG(INFO) << " Cmd nWaitSeconds timed out: " << counter;
  run.sendEvent("DownloaderInfo", "InstallFailed");
  ShowFailurePage(run);
  run.showMessageBox(window::MSG_INSTALL_TIMEOUT);
  closeRun(run);
  return kRunFailed;
}

}  // namespace install
