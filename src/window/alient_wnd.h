// CAlientWnd: the launch-hint window. A small transparent window with the product name and
// a turning ring that stays up while its worker starts the product and holds for the hold
// time; then the worker reports the close and the window ends the process. The window runs
// on the window thread; its worker (owned, woken and joined by the window) only starts the
// product, sends events and posts to the window.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "skinkit/window_impl_base.h"
#include "telemetry/event_sink.h"
#include "window/language_texts.h"
#include "window/process_exit.h"

namespace window {

inline constexpr unsigned kRingTimer = 1000;
inline constexpr unsigned kRingPeriodMs = 50;
inline constexpr int kRingFrames = 21;
// The worker is done: the process ends.
inline constexpr std::uint32_t WM_LAUNCH_DONE = skinkit::kWmUser + 2;

struct AlientServices {
  EventSink* events = nullptr;
  ProcessExit* processExit = nullptr;
  const LanguageTexts* texts = nullptr;
};

class CAlientWnd : public skinkit::WindowImplBase {
 public:
  CAlientWnd(skinkit::Application& app, int adminFlag, std::string quotedPath, std::string productName,
             int holdSeconds, int languageIndex, AlientServices services);
  // Wakes the worker from its hold and waits for it.
  ~CAlientWnd() override;

  std::string GetWindowClassName() const override { return "CALIENTWND_UI_Frame"; }
  std::string GetSkinFolder() const override { return "skin\\"; }
  std::string GetSkinFile() const override { return "transWnd.xml"; }
  void InitWindow() override;
  void OnClick(skinkit::Notification& msg) override;
  void OnTimer(unsigned id) override;
  std::intptr_t HandleCustomMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam,
                                    bool& handled) override;

  // Creates the window titled with the product name, centres and shows it, and runs it
  // modally until it closes (in the program, until the process ends).
  void run();

  // Called with each launch-hint window once it is shown (tests watch it).
  class ScopedShownHookForTesting {
   public:
    explicit ScopedShownHookForTesting(std::function<void(CAlientWnd&)> hook);
    ~ScopedShownHookForTesting();
    ScopedShownHookForTesting(const ScopedShownHookForTesting&) = delete;
    ScopedShownHookForTesting& operator=(const ScopedShownHookForTesting&) = delete;
  };

 private:
  void launchWorker();
  // False when the window is going away first.
  bool hold(std::chrono::seconds duration);
  // Shows the hint text on the window thread and waits for the answer; false when the
  // window is going away first.
  bool showStartFailure();

  int adminFlag_;
  std::string quotedPath_;
  std::string productName_;
  int holdSeconds_;
  int languageIndex_;
  AlientServices services_;
  skinkit::Control* closeButton_ = nullptr;
  skinkit::Control* minButton_ = nullptr;
  skinkit::Control* foreImage_ = nullptr;
  skinkit::Control* version_ = nullptr;

  std::mutex lock_;
  std::condition_variable wake_;
  bool stopping_ = false;
  bool boxAnswered_ = false;
  std::thread worker_;
};

}  // namespace window
