// One installation run as the install thread and its progress threads see it: the session of
// the runs; the run window, reached only through posted changes and its message boxes; the
// configure.xml labels and the installation directory as they were when the run started; the
// run's services and its stop control. Also the download driver's progress receiver
// (OnDownloadProgress). Made on the window thread; used on the run's threads.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "config/configure_labels.h"
#include "download/progress_receiver.h"
#include "install/install_services.h"
#include "install/run_control.h"
#include "install/run_failure.h"

class CConfigure;
class InstallSession;

namespace window {
class RunWindow;
}

namespace install {

// The configure.xml labels a run reads, copied from the window's skin.
class LabelSnapshot : public ConfigureLabels {
 public:
  // Window thread.
  static LabelSnapshot fromWindow(const window::RunWindow& window);
  std::optional<std::string> labelText(std::string_view name) const override;
  void set(std::string name, std::string text) { labels_[std::move(name)] = std::move(text); }

 private:
  std::map<std::string, std::string, std::less<>> labels_;
};

class InstallRun : public DownloadProgressReceiver {
 public:
  InstallRun(InstallSession& session, window::RunWindow& window, InstallServices services,
             std::shared_ptr<RunControl> control, LabelSnapshot labels, std::optional<std::string> installDir);

  InstallSession& session() const { return session_; }
  CConfigure& configure() const;
  const InstallServices& services() const { return services_; }
  RunControl& control() const { return *control_; }
  bool stopped() const { return control_->stopped(); }
  const LabelSnapshot& labels() const { return labels_; }
  // The installation directory from the path box; absent when it held no usable folder.
  const std::optional<std::string>& installDir() const { return installDir_; }
  bool wow64() const;

  // A queued funnel event.
  void sendEvent(const std::string& category, const std::string& action, const std::string& label = {}) const;
  // "Retry" after "Try again", else "First".
  std::string firstOrRetry() const;

  // Queues a change of the window for the window thread, in call order; dropped once the run
  // is stopped or the window is gone.
  void onWindow(std::function<void(window::RunWindow&)> change) const;
  // install_label formatted with the value, install_progress the value as a whole number.
  void showProgress(double value) const;
  // The message box of that kind; returns when it is closed, at once once the run is stopped.
  void showMessageBox(int kind, const std::string& detail = {}) const;

  // What the summary of a failed run says; filled and written by the install thread.
  RunFailure& failure() const { return failure_; }

  // The download driver's progress: the share of the current download in the bar.
  void OnDownloadProgress(std::int64_t done, std::int64_t total) override;

 private:
  InstallSession& session_;
  window::RunWindow& window_;
  InstallServices services_;
  std::shared_ptr<RunControl> control_;
  LabelSnapshot labels_;
  std::optional<std::string> installDir_;
  double lastDownloadValue_ = -1;
  mutable RunFailure failure_;
};

// The base and span of the bar for a download: the main file takes 0..80 without
// sub-programs and 0..40 with them; sub-program 1 40..60, sub-program 2 60..80.
struct ProgressShare {
  float base;
  float span;
};
ProgressShare downloadProgressShare(bool hasSubPrograms, int subProgramIndex);
// done ÷ total × span + base, in single precision; below 0 counts as 0, an unknown total as
// the base.
float downloadProgressValue(std::int64_t done, std::int64_t total, ProgressShare share);

}  // namespace install
