// The operations of the install workflow that the main window starts: the background queries
// of its start, the pre-install checks with the install thread, the launch of the product,
// the reveal of a downloaded package and the removal of a failed run's files. Implemented by
// the workflow; tests give fakes. The workflow owns the session of the runs (its state and the
// configuration record), which the window reads and writes. Window thread.
#pragma once

#include "session/install_session.h"

namespace window {

class InstallUIMainWnd;

class InstallWorkflow {
 public:
  virtual ~InstallWorkflow() = default;
  // AsyncGetCbsInfoThreadFunc and VerifyCrossEndIdThreadFunc.
  virtual void startBackgroundQueries(InstallUIMainWnd& window) = 0;
  // GetSubProgramInfoThreadFunc (sub-program builds, and "Try again").
  virtual void startSubProgramQuery(InstallUIMainWnd& window) = 0;
  // The checks; when they pass, the running page and the install thread.
  virtual void StartInstallation(InstallUIMainWnd& window) = 0;
  // The finish button in installer mode, with its check before the start.
  virtual void LaunchProduct(InstallUIMainWnd& window) = 0;
  // The finish button in package mode.
  virtual void RevealDownloadedFile(InstallUIMainWnd& window) = 0;
  // WM_CLEAR_APP_DATA: the download and its task-info file go.
  virtual void clearAppData(InstallUIMainWnd& window) = 0;
  // The window is being destroyed: every thread that uses it must be done on return.
  virtual void windowClosing(InstallUIMainWnd&) {}

  InstallSession& session() { return session_; }

 private:
  InstallSession session_;
};

}  // namespace window
