/*
 * Carries what a run's threads need and passes their output to the window. Labels are copied on
 * the window thread before the run starts, so later lookups read the copy and not the window.
 * Progress goes through onWindow, which does not wait for the change, while showMessageBox posts
 * its own request and blocks until it is answered.
 */
#include "install/install_run.h"

#include <atomic>

#include "config/configure.h"
#include "session/install_session.h"
#include "system/operating_system.h"
#include "tables/language_table.h"
#include "telemetry/event_sink.h"
#include "window/run_window.h"

namespace install {
namespace {

constexpr const char* kRunLabelNames[] = {
    "Downloader_id", "Software_id",  "Site_id",         "Language_id",        "Software_name", "Software_version",
    "Process_name",  "Install_url",  "Download_url",    "Extra_download_url", "Banner_url",    "Licensefile_url",
    "Md5",           "Filesize",     "Md5_extra",       "Cnet_download_url",
};
}  // namespace

LabelSnapshot LabelSnapshot::fromWindow(const window::RunWindow& window) {
  window.checkWindowThread("LabelSnapshot::fromWindow");
  LabelSnapshot snapshot;
  auto copy = [&](const std::string& name) {
    // A label the window does not have is left out, not stored empty, so labelText can tell the
    // two apart.
    if (auto text = window.configureLabelText(name)) snapshot.set(name, *text);
  };
  for (const char* name : kRunLabelNames) copy(name);
  for (int index = 0; index < tables::kLanguageCount; ++index) copy(productUrlLabelName(index));
  return snapshot;
}

std::optional<std::string> LabelSnapshot::labelText(std::string_view name) const {
  const auto found = labels_.find(name);
  if (found == labels_.end()) return std::nullopt;
  return found->second;
}

InstallRun::InstallRun(InstallSession& session, window::RunWindow& window, InstallServices services,
                       std::shared_ptr<RunControl> control, LabelSnapshot labels, std::optional<std::string> installDir)
    : session_(session),
      window_(window),
      services_(std::move(services)),
      control_(std::move(control)),
      labels_(std::move(labels)),
      installDir_(std::move(installDir)) {
  window.checkWindowThread("InstallRun");
}

// The session must already hold its configuration, since the pointer is dereferenced unchecked.
CConfigure& InstallRun::configure() const { return *session_.configure; }

bool InstallRun::wow64() const { return services_.isWow64 ? services_.isWow64() : FuntionImpl::isWow64(); }

void InstallRun::sendEvent(const std::string& category, const std::string& action, const std::string& label) const {
  if (services_.events) services_.events->sendEvent(category, action, label, false);
}

std::string InstallRun::firstOrRetry() const { return session_.isRetry ? "Retry" : "First"; }

void InstallRun::onWindow(std::function<void(window::RunWindow&)> change) const {
  if (stopped()) return;
  window::RunWindow& target = window_;
  // The closure takes the window and the change but not the run, so queued work does not depend on
  // the run's lifetime.
  target.runOnWindowThread([&target, change = std::move(change)] { change(target); });
}

void InstallRun::showProgress(double value) const {
  onWindow([value](window::RunWindow& w) { w.showProgress(value); });
}

void InstallRun::showMessageBox(int kind, const std::string& detail) const {
  if (stopped()) return;
  // Raised when the box has been answered, or when the window dropped the request unrun.
  struct Answer {
    std::shared_ptr<std::atomic<bool>> answered;
    std::weak_ptr<RunControl> control;
    ~Answer() {
      if (!answered) return;
      *answered = true;
      // The weak pointer lets a box that is still open outlive the run's control without keeping
      // it alive.
      if (auto run = control.lock()) run->notify();
    }
  };
  // The flag is on the heap because a stop can end the wait while the box is open; the late answer
  // then still has somewhere to write.
  auto answered = std::make_shared<std::atomic<bool>>(false);
  auto answer = std::make_shared<Answer>();
  answer->answered = answered;
  answer->control = control_;
  window::RunWindow& target = window_;
  target.runOnWindowThread([&target, kind, detail, answer]() mutable {
    if (detail.empty()) {
      target.showMessageBox(kind);
    } else {
      target.showMessageBoxWithDetail(kind, detail);
    }
    // Raises the flag as soon as the box closes, without waiting for the closure to be destroyed.
    answer.reset();
  });
  // The closure must hold the last reference. If this one stayed, a request dropped unrun would
  // never destroy the Answer, and the wait below would miss it.
  answer.reset();
  control_->waitUntil([&] { return answered->load(); });
}

void InstallRun::OnDownloadProgress(std::int64_t done, std::int64_t total) {
  const ProgressShare share = downloadProgressShare(session_.subPrograms.size() != 0, session_.subProgramIndex);
  const double value = downloadProgressValue(done, total, share);
  // The driver asks many times a second; the window hears of changes only.
  if (value == lastDownloadValue_) return;
  // The field starts at -1, below anything downloadProgressValue returns, so the first report gets
  // through.
  lastDownloadValue_ = value;
  showProgress(value);
}

ProgressShare downloadProgressShare(bool hasSubPrograms, int subProgramIndex) {
  if (!hasSubPrograms) return {0, 80};
  switch (subProgramIndex) {
    case 0:
      return {0, 40};
    case 1:
      return {40, 20};
    case 2:
      return {60, 20};
    default:
      return {0, 80};
  }
}

float downloadProgressValue(std::int64_t done, std::int64_t total, ProgressShare share) {
  if (total <= 0) return share.base;
  // Sub-program 1 at half its size gives 0.5 × 20 + 40 = 50.
  const float value = static_cast<float>(done) / static_cast<float>(total) * share.span + share.base;
  return value < 0 ? 0 : value;
}

}  // namespace install
