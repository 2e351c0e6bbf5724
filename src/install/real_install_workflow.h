// RealInstallWorkflow: the install workflow the program gives its main window. It starts the
// background queries of the window's start (download information, cross-end check,
// sub-programs), the checks and the install thread of each run, deletes a failed run's files,
// and hands the finish button to the product launch. It owns every thread it starts and joins
// them when the window goes, so no thread outlives the window it uses. Window thread, checked
// in debug builds.
#pragma once

#include <functional>
#include <memory>

#include "install/install_services.h"
#include "install/run_control.h"
#include "log/thread_check.h"
#include "window/install_workflow.h"

class EventSink;

namespace install {

class RealInstallWorkflow : public window::InstallWorkflow {
 public:
  using WindowAction = std::function<void(window::InstallUIMainWnd&)>;

  // `events` receives the funnel events of every run (the program passes the reporter).
  explicit RealInstallWorkflow(EventSink* events, InstallServices services = {});
  ~RealInstallWorkflow() override;
  RealInstallWorkflow(const RealInstallWorkflow&) = delete;
  RealInstallWorkflow& operator=(const RealInstallWorkflow&) = delete;

  void startBackgroundQueries(window::InstallUIMainWnd& window) override;
  void startSubProgramQuery(window::InstallUIMainWnd& window) override;
  void StartInstallation(window::InstallUIMainWnd& window) override;
  void LaunchProduct(window::InstallUIMainWnd& window) override;
  void RevealDownloadedFile(window::InstallUIMainWnd& window) override;
  void clearAppData(window::InstallUIMainWnd& window) override;
  void windowClosing(window::InstallUIMainWnd& window) override;

  // The finish button's two actions (the product launch); nothing happens while unset.
  void setLaunchActions(WindowAction launchProduct, WindowAction revealDownloadedFile);

  // True once every thread of the last run has returned.
  bool runEndedForTesting() const { return !run_ || run_->runningThreads() == 0; }
  // The delay before the background queries ask (1 s in the product).
  void setQueryStartDelayForTesting(std::chrono::milliseconds delay) { queryStartDelay_ = delay; }

 private:
  ThreadCheck windowThread_;
  InstallServices services_;
  WindowAction launchProduct_;
  WindowAction revealDownloadedFile_;
  std::chrono::milliseconds queryStartDelay_{1000};
  std::shared_ptr<RunControl> queries_ = std::make_shared<RunControl>();
  std::shared_ptr<RunControl> run_;
};

}  // namespace install
