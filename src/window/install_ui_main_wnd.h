// InstallUIMainWnd: the installer's main window. It reacts to the user's clicks and to the
// window messages, applies the languages, shows the message boxes and the carousel, and hands
// the real work to the install workflow, whose session holds the state of the runs. It is the
// only place that knows the skin's controls by name: the workflow reaches it as a RunWindow.
//
// Threads: every handler runs on the window thread. Workers (install thread, progress threads,
// background queries) use the session and reach the window only through runOnWindowThread(),
// which keeps their order; ShowMessageBox may be called from any thread and returns when the
// box is closed.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "config/configure.h"
#include "log/thread_check.h"
#include "skinkit/window_impl_base.h"
#include "telemetry/event_sink.h"
#include "window/install_workflow.h"
#include "window/language_texts.h"
#include "window/message_box_wnd.h"
#include "window/process_exit.h"
#include "window/run_window.h"
#include "window/slide_animator.h"

namespace skinkit {
class Combo;
class Option;
class Progress;
class TabLayout;
}  // namespace skinkit

namespace window {

inline constexpr int kWindowWidth = 650;
inline constexpr int kCollapsedHeight = 360;
inline constexpr int kExpandedHeight = 560;
inline constexpr unsigned kAnimationTimer = 2000;

struct MainWindowServices {
  EventSink* events = nullptr;
  InstallWorkflow* workflow = nullptr;
  ProcessExit* processExit = nullptr;
  // The funnel reporter's context: site id, product name, extra download URL, cd8 flag.
  std::function<void(int, const std::string&, const std::string&, bool)> setReportContext;
  // The process-wide class name the entry stored; empty gives "CV_UI_Frame".
  std::string className;
};

class InstallUIMainWnd : public skinkit::WindowImplBase, public RunWindow {
 public:
  InstallUIMainWnd(skinkit::Application& app, MainWindowServices services);
  ~InstallUIMainWnd() override;

  // --- toolkit overrides
  std::string GetWindowClassName() const override;
  std::string GetSkinFolder() const override { return "skin\\"; }
  std::string GetSkinFile() const override { return "InstallMainWnd.xml"; }
  void InitWindow() override;
  void Notify(skinkit::Notification& msg) override;
  void OnClick(skinkit::Notification& msg) override;
  bool ResponseDefaultKeyEvent(skinkit::Key key) override { return key == skinkit::Key::Escape; }
  bool OnSysCommand(skinkit::SysCommand command) override;
  std::intptr_t HandleCustomMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam,
                                    bool& handled) override;
  void OnTimer(unsigned id) override;
  void OnItemSelect(skinkit::Notification& msg);
  void OnSelectChanged(skinkit::Notification& msg);

  // --- languages
  void DetectLanguage();
  void SelectLanguageInCombo(int wanted);
  void ApplyLanguage();
  void nameWordlessControls(int index);
  std::string GetLanguageText(std::string_view page, std::string_view key, int index) const {
    return languageTexts_->GetLanguageText(page, key, index);
  }
  const LanguageTexts& languageTexts() const { return *languageTexts_; }

  // --- message boxes: modal; from any thread, answered on the window thread.
  void ShowMessageBox(int kind, const std::string& detail = {});

  // --- carousel
  void startAnimation();
  SlideAnimator* animator() const { return animator_.get(); }

  // --- run paths
  std::string GetDownloadStem() const;
  std::optional<std::string> GetDownloadTempFolder() const;
  std::optional<std::string> GetInitialDownloadFolder() const;
  std::string GetDownloadFileName() const;
  // Absent when the path box does not hold a usable folder. Window thread.
  std::optional<std::string> GetInstallDir() const;
  std::string configureLabel(std::string_view name) const { return controlText(name).value_or(""); }

  // --- geometry
  void collapse() { resizeClient(kWindowWidth, kCollapsedHeight); }
  void expand() { resizeClient(kWindowWidth, kExpandedHeight); }

  void runOnWindowThread(std::function<void()> task) override;
  bool onWindowThread() const { return windowThread_.onOwnThread(); }

  // The free space of `folder` into freeSpaceGb and space_free's text.
  void showFreeSpace(const std::string& folder);

  // Called with each box once it is up (tests answer it).
  void setMessageBoxHookForTesting(std::function<void(MessageBoxWnd&)> hook) { boxHook_ = std::move(hook); }

  // --- the run window: what the workflow and its threads do to this window
  void showMessageBox(int kind) override { ShowMessageBox(kind); }
  void showMessageBoxWithDetail(int kind, const std::string& detail) override { ShowMessageBox(kind, detail); }
  std::optional<std::string> installDir() const override;
  void showRunningPage() override;
  void checkWindowThread(const char* what) const override { windowThread_.check(what); }
  void prepareRunningPage() override;
  void startRunningPageCarousel() override;
  void showProgress(double value) override;
  void setShortcutHintText() override;
  void enableCloseButton() override;
  void showFailurePage() override;
  void showFinishButtons(int needStartFlag) override;
  void endRun() override;
  std::optional<std::string> configureLabelText(std::string_view name) const override;

  // The state of the runs, owned by the workflow (by the window itself when it has none).
  InstallSession& session() const { return session_; }

  // --- the window's own state
  std::atomic<int> closeRequestKind{tables::MSG_CANCEL};
  std::string progressFormat, spaceNeedFormat, spaceFreeFormat;
  double freeSpaceGb = 0;
  int animationFrameCount = 0;
  int animationPeriodMs = 7000;
  std::vector<skinkit::Option*> animationOptions;
  int animationIndex = 1;
  bool settingsPanelOpen = false;
  bool licencePanelOpen = false;

 private:
  void findControls();
  void readConfigureLabels();
  void useDownloadHostSetting();
  void logStartFacts();
  void reportFirstRun();
  void onLicenceLink();
  void onFailAdviceLink();
  void onInstallSetting();
  void onInstallClick();
  void onStartApp();
  void onBrowse();
  void onCloseRequest();
  void sendEvent(const std::string& category, const std::string& action, const std::string& label = {},
                 bool synchronous = false);
  std::string firstOrRetry() const { return session_.isRetry ? "Retry" : "First"; }
  void showBoxHere(int kind, const std::string& detail = {});

  MainWindowServices services_;
  ThreadCheck windowThread_;
  std::shared_ptr<LanguageTexts> languageTexts_;
  std::unique_ptr<SlideAnimator> animator_;
  std::function<void(MessageBoxWnd&)> boxHook_;
  std::unique_ptr<InstallSession> ownSession_;
  InstallSession& session_;
  std::chrono::steady_clock::time_point initStart_;
};

}  // namespace window
