/*
 * Builds one PreInstallChecks from the session and the services and passes it through the checks
 * in order. Nothing of the earlier run is touched until both checks that can fail have passed, so
 * a return of -1 leaves `run` as it was.
 */
#include "install/start_installation.h"

#include "config/configure.h"
#include "install/install_run.h"
#include "install/install_thread.h"
#include "install/installation.h"
#include "platform/file_system.h"
#include "session/install_session.h"
#include "window/run_window.h"
#include "steps/pre_install_checks.h"

namespace install {

int StartInstallation(InstallSession& session, window::RunWindow& window, const InstallServices& services,
                      std::shared_ptr<RunControl>& run) {
  window.checkWindowThread("StartInstallation");
  PreInstallChecks checks;
  checks.window = &window;
  checks.events = services.events;
  checks.processName = session.configure->Process_name;
  checks.softwareId = session.configure->Software_id;
  checks.freeSpace = platform::freeDiskSpace;
  checks.installerInputs = installerInputsFor(session);
  if (!AppIsRunning(checks)) return -1;
  if (!PrepareInstallFolder(checks)) return -1;
  StopProductService(checks);

  window.prepareRunningPage();

  // What is left of the run before (its progress threads) ends now.
  if (run) run->stop();
  // A fresh control for each run, so the stop given to the earlier one does not reach this one.
  run = std::make_shared<RunControl>();
  // The labels and the folder are read here, before the thread starts; the lambda's shared pointer
  // keeps the InstallRun alive after this function returns.
  auto installRun = std::make_shared<InstallRun>(session, window, services, run, LabelSnapshot::fromWindow(window),
                                                 window.installDir());
  run->startThread([installRun] { InstallThreadFunc(installRun); });

  window.startRunningPageCarousel();
  return 0;
}

}  // namespace install
