/*
 * Shows a small window while a worker thread starts the product, then ends the process. InitWindow
 * starts the ring timer and the worker; the worker launches the product, holds for the given time
 * or, on failure, has a hint box shown, and posts WM_LAUNCH_DONE back to the window. lock_ guards
 * the two flags that end the worker's waits, and wake_ announces their change.
 */
#include "window/alient_wnd.h"

#include <atomic>
#include <cstdio>

#include "log/thread_check.h"
#include "steps/product_launch.h"

namespace window {
namespace {

// The ring turns on in every launch-hint window of the process from where the last one left it.
std::atomic<unsigned> ringCounter{0};

// A function static is built on first use, so the order in which other globals are built does not
// matter.
std::mutex& hookLock() {
  static std::mutex lock;
  return lock;
}

std::function<void(CAlientWnd&)>& shownHook() {
  static std::function<void(CAlientWnd&)> hook;
  return hook;
}

// The remainder makes the counter wrap: 22 % 21 = 1 gives "skin/gif/bg01.png", and the frames run
// from 00 to 20.
std::string ringFrame(unsigned counter) {
  char name[32];
  std::snprintf(name, sizeof name, "skin/gif/bg%.2u.png", counter % kRingFrames);
  return name;
}

}  // namespace

CAlientWnd::CAlientWnd(skinkit::Application& app, int adminFlag, std::string quotedPath, std::string productName,
                       int holdSeconds, int languageIndex, AlientServices services)
    : WindowImplBase(app),
      adminFlag_(adminFlag),
      quotedPath_(std::move(quotedPath)),
      productName_(std::move(productName)),
      holdSeconds_(holdSeconds),
      languageIndex_(languageIndex),
      services_(services) {}

CAlientWnd::~CAlientWnd() {
  {
    std::lock_guard guard(lock_);
    // Set under the lock, or the worker could miss it between testing its condition and going to
    // sleep. The join then has to finish before the members the worker uses are destroyed.
    stopping_ = true;
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
}

void CAlientWnd::run() {
  checkThreadRule(application().loop().isLoopThread(), "CAlientWnd::run");
  if (!create(nullptr, productName_)) return;
  centerWindow();
  show(true);
  std::function<void(CAlientWnd&)> hook;
  {
    std::lock_guard guard(hookLock());
    // Copied out so that the hook runs without the lock; a hook that set or cleared the hook
    // itself would otherwise block.
    hook = shownHook();
  }
  if (hook) hook(*this);
  showModal();
}

void CAlientWnd::InitWindow() {
  closeButton_ = findControl("closebtn");
  minButton_ = findControl("minbtn");
  foreImage_ = findControl("foreImage");
  version_ = findControl("version");
  if (version_) version_->setText(productName_);
  setTimer(kRingTimer, kRingPeriodMs);
  worker_ = std::thread([this] { launchWorker(); });
}

void CAlientWnd::OnClick(skinkit::Notification& msg) {
  if (!msg.sender) return;
  if (msg.sender->name() == "closebtn") {
    close();
  } else if (msg.sender->name() == "minbtn") {
    minimize();
  }
}

void CAlientWnd::OnTimer(unsigned id) {
  if (id != kRingTimer || !foreImage_) return;
  foreImage_->setBkImage(ringFrame(ringCounter++));
}

std::intptr_t CAlientWnd::HandleCustomMessage(std::uint32_t message, std::uintptr_t, std::intptr_t, bool& handled) {
  handled = message == WM_LAUNCH_DONE;
  if (!handled) return 0;
  if (services_.processExit) services_.processExit->exitProcess(0);
  // Only reached when the end is observed instead of made (tests).
  if (!isClosing()) close();
  return 0;
}

// Runs on the worker thread. Both waits give false when the window is being destroyed, and then
// neither the close event nor the final message is sent.
void CAlientWnd::launchWorker() {
  if (StartTargetMainExe(quotedPath_, adminFlag_, services_.events) != 0) {
    if (!showStartFailure()) return;
  } else if (!hold(std::chrono::seconds(holdSeconds_))) {
    return;
  }
  if (services_.events) services_.events->sendEvent("CrashRate", "Close", "", true);
  postMessage(WM_LAUNCH_DONE);
}

bool CAlientWnd::hold(std::chrono::seconds duration) {
  std::unique_lock guard(lock_);
  // wait_for returns the predicate's value, so true from here means the full time passed without a
  // stop.
  return !wake_.wait_for(guard, duration, [this] { return stopping_; });
}

bool CAlientWnd::showStartFailure() {
  const std::string text =
      services_.texts ? services_.texts->GetLanguageText("message_page", "ClickShortcutToLaunchText", languageIndex_)
                      : std::string();
  // The text is captured by value, as the worker may stop waiting and leave this function before
  // the task runs.
  post([this, text] {
    showPlainMessage(text);
    {
      std::lock_guard guard(lock_);
      boxAnswered_ = true;
    }
    wake_.notify_all();
  });
  std::unique_lock guard(lock_);
  wake_.wait(guard, [this] { return boxAnswered_ || stopping_; });
  // A stop outweighs an answer when both flags are set.
  return !stopping_;
}

CAlientWnd::ScopedShownHookForTesting::ScopedShownHookForTesting(std::function<void(CAlientWnd&)> hook) {
  std::lock_guard guard(hookLock());
  shownHook() = std::move(hook);
}

CAlientWnd::ScopedShownHookForTesting::~ScopedShownHookForTesting() {
  std::lock_guard guard(hookLock());
  shownHook() = nullptr;
}

}  // namespace window
