#include "install/start_installation.h"

#include "config/configure.h"
#include "install/install_run.h"
#include "install/install_thread.h"
#include "install/installation.h"
#include "platform/file_system.h"
#include "skinkit/container.h"
#include "window/format_text.h"
#include "window/install_ui_main_wnd.h"
#include "workflow/pre_install_checks.h"

namespace install {
namespace {

// The pre-install checks' view of the main window.
class CheckedWindow : public PreInstallWindow {
 public:
  explicit CheckedWindow(window::InstallUIMainWnd& window) : window_(window) {}

  void showMessageBox(int kind) override { window_.ShowMessageBox(kind); }
  std::optional<std::string> installDir() const override { return window_.GetInstallDir(); }
  void showRunningPage() override {
    if (auto* pages = window_.find<skinkit::TabLayout>("main_tablayout")) pages->selectItem(1);
    if (auto* pages = window_.find<skinkit::TabLayout>("page_layout")) pages->selectItem(1);
    if (auto* close = window_.findControl("closebtn")) close->setEnabled(true);
  }

 private:
  window::InstallUIMainWnd& window_;
};

}  // namespace

int StartInstallation(window::InstallUIMainWnd& window, const InstallServices& services,
                      std::shared_ptr<RunControl>& run) {
  CheckedWindow checked(window);
  PreInstallChecks checks;
  checks.window = &checked;
  checks.events = services.events;
  checks.processName = window.configure->Process_name;
  checks.softwareId = window.configure->Software_id;
  checks.freeSpace = platform::freeDiskSpace;
  checks.installerInputs = installerInputsFor(window, *window.configure);
  if (!AppIsRunning(checks)) return -1;
  if (!PrepareInstallFolder(checks)) return -1;
  StopProductService(checks);

  window.collapse();
  window.centerWindow();
  if (auto* label = window.findControl("install_label")) {
    label->setText(window::formatWithNumber(window.progressFormat, 0));
  }
  for (const char* name : {"text_fail_retry", "text_fail_advice", "img_warning"}) {
    if (auto* control = window.findControl(name)) control->setVisible(false);
  }
  if (auto* start = window.findControl("start_app")) {
    start->setText(window.GetLanguageText("install_page", "start_app", window.languageIndex));
  }

  // What is left of the run before (its progress threads) ends now.
  if (run) run->stop();
  run = std::make_shared<RunControl>();
  auto installRun = std::make_shared<InstallRun>(window, services, run, LabelSnapshot::fromWindow(window),
                                                 window.GetInstallDir());
  run->startThread([installRun] { InstallThreadFunc(installRun); });

  if (auto* background = window.findControl("backgroudlayout")) {
    background->setBkImage("skin/backgroud_complete.png");
  }
  window.startAnimation();
  return 0;
}

}  // namespace install
