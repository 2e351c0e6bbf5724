// A whole installation run in the test process: the real main window over the real skin on
// the headless backend, the real install workflow with short waits, and the stage playing
// the update server, the download host and the alert collector. The folders, registry and
// locale point into a temporary folder; the download host serves the signed demo setup.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "install/real_install_workflow.h"
#include "platform/network_state.h"
#include "skinkit/application.h"
#include "skinkit/container.h"
#include "skinkit/controls/progress.h"
#include "skinkit/headless_driver.h"
#include "stage/stage.h"
#include "support/recording_event_sink.h"
#include "support/scoped_environment.h"
#include "support/temp_dir.h"
#include "wayloft_skin_zip.h"
#include "window/install_ui_main_wnd.h"

namespace install_test {

inline constexpr const char* kSetupName = "wayloft_wayloft_64.exe";
inline constexpr const char* kVersion = "1.0.0.0";

// Waits short enough for a test, with room for a loaded machine.
inline install::InstallServices testServices() {
  install::InstallServices services;
  services.installerWaitStep = std::chrono::milliseconds(100);
  services.installerMaxWaits = 200;
  services.isWow64 = [] { return false; };
  services.verifyProgressStep = std::chrono::milliseconds(20);
  services.installProgressStep = std::chrono::milliseconds(20);
  services.subProgramUrlStep = std::chrono::milliseconds(20);
  services.downloadTimings.requestTimeout = std::chrono::milliseconds(1000);
  services.downloadTimings.connectTimeout = std::chrono::milliseconds(3000);
  services.downloadTimings.probeTimeout = std::chrono::milliseconds(3000);
  services.downloadTimings.pageTimeout = std::chrono::milliseconds(3000);
  services.downloadTimings.noSpeedReport = std::chrono::milliseconds(100);
  services.downloadTimings.stallLimit = std::chrono::milliseconds(400);
  services.downloadTimings.probeRetryPause = std::chrono::milliseconds(10);
  services.downloadTimings.retryPause = std::chrono::milliseconds(5);
  services.downloadTimings.retryPauseMost = std::chrono::milliseconds(20);
  return services;
}

std::string readBytes(const std::filesystem::path& path);

class InstallTest : public ::testing::Test {
 protected:
  InstallTest();
  ~InstallTest() override;

  // The stage's document for `build`: the demo setup under `fileName` (also its
  // Extra_download_url) with its MD5, and any further elements.
  void serveProduct(const std::string& fileName = kSetupName, stage::NameValues extra = {}, int build = 327);
  std::string stageUrl(const std::string& fileName) const { return stage_.baseUrl("https") + "/" + fileName; }

  // Opens the main window with the real workflow; the path box names a folder under the
  // temporary folder.
  window::InstallUIMainWnd& open();
  // Clicks Install (or "Try again") and runs the window's loop until the run has ended: the
  // window was told so and the run's threads have returned. False after the time limit.
  bool runInstall(const char* button = "install_btn");
  // Pumps the loop until `done` or the time limit.
  bool pumpUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(60));

  bool has(const std::string& category, const std::string& action, const std::string& label) const;
  std::vector<std::string> eventTexts() const;  // "category/action/label"
  bool shown(const char* name) { return wnd_->findControl(name) && wnd_->findControl(name)->isVisible(); }
  int progress() { return wnd_->find<skinkit::Progress>("install_progress")->value(); }
  int page(const char* tabs) { return wnd_->find<skinkit::TabLayout>(tabs)->currentIndex(); }

  std::filesystem::path installDir() const { return temp_ / "Programs" / "Wayloft"; }
  // The installer-mode download path.
  std::filesystem::path downloadPath() const;

  testing_support::TempDir temp_;
  testing_support::ScopedEnvironment env_;
  stage::Stage stage_;
  platform::ScopedNetworkStateForTesting network_{true};
  skinkit::Application app_{skinkit::Backend::Headless};
  RecordingEventSink events_;
  // Where the window and the runs send their events: events_ unless a test sets another
  // before open().
  EventSink* eventSink_ = &events_;
  install::InstallServices services_ = testServices();
  std::unique_ptr<install::RealInstallWorkflow> workflow_;
  std::unique_ptr<window::InstallUIMainWnd> wnd_;
  std::unique_ptr<skinkit::HeadlessDriver> driver_;
  std::vector<int> boxes_;  // kinds of the message boxes shown, each answered with its first button
  std::function<void()> whileBoxIsUp_;  // called with each box up, before it is answered
  std::vector<std::string> boxTexts_;  // the description each of them showed
  std::vector<std::string> boxDetails_;  // and the line under it
};

}  // namespace install_test
