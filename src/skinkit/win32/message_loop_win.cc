/*
 * Carries posted closures and timers through the thread's Windows message queue, as messages to a
 * message-only window. post() stores a closure in tasks_ and sends one kRunTask, and proc() runs
 * one task for each. Timers live in a map by id, where proc() looks them up on WM_TIMER.
 * runUntil() pumps messages until its condition holds or quit_ is set.
 */
#include <windows.h>

#include <map>

#include "skinkit/message_loop.h"

namespace skinkit {
namespace {

constexpr UINT kRunTask = WM_APP + 1;
constexpr UINT kWake = WM_APP + 2;

}  // namespace

// A message-only window of the loop's thread: each posted closure is one message, so modal
// loops nested inside a closure keep running the queue in order; timers are its WM_TIMERs.
struct MessageLoop::Native {
  MessageLoop* loop = nullptr;
  HWND window = nullptr;
  UINT_PTR nextTimer = 1;
  struct Timer {
    std::function<void()> tick;
    bool once;
  };
  std::map<UINT_PTR, Timer> timers;

  static LRESULT CALLBACK proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Null before the constructor stores the pointer and after the destructor clears it; messages
    // then get the default handling.
    auto* self = reinterpret_cast<Native*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self && message == kRunTask) {
      self->loop->runOneTask();
      return 0;
    }
    if (self && message == WM_TIMER) {
      auto it = self->timers.find(wParam);
      // A WM_TIMER already queued can still arrive after its timer was removed.
      if (it == self->timers.end()) return 0;
      // The tick may remove its own timer; keep the closure alive while it runs.
      std::function<void()> tick = it->second.tick;
      // A one-shot goes before its closure runs, so a modal loop inside the closure cannot fire it
      // again.
      if (it->second.once) {
        KillTimer(hwnd, wParam);
        self->timers.erase(it);
      }
      tick();
      return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }
};

MessageLoop::MessageLoop(bool) : owner_(std::this_thread::get_id()), native_(std::make_unique<Native>()) {
  native_->loop = this;
  // The window class is registered once and shared by later loops.
  static const ATOM kClass = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &Native::proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"WayloftMessageLoop";
    return RegisterClassW(&wc);
  }();
  native_->window = CreateWindowExW(0, MAKEINTATOM(kClass), L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                    GetModuleHandleW(nullptr), nullptr);
  SetWindowLongPtrW(native_->window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(native_.get()));
}

MessageLoop::~MessageLoop() {
  for (auto& [id, timer] : native_->timers) KillTimer(native_->window, id);
  native_->timers.clear();
  // Cleared first, so messages sent while the window is destroyed no longer reach this object.
  SetWindowLongPtrW(native_->window, GWLP_USERDATA, 0);
  DestroyWindow(native_->window);
  dropTasks();
}

void MessageLoop::post(std::function<void()> task) {
  {
    // The closure is queued before its message is posted, so the message finds it there.
    std::lock_guard lock(tasksMutex_);
    tasks_.push_back(std::move(task));
  }
  PostMessageW(native_->window, kRunTask, 0, 0);
}

void MessageLoop::quit() {
  quit_ = true;
  // proc() does nothing with this message; it only gets GetMessageW to return, so that runUntil()
  // looks at quit_.
  PostMessageW(native_->window, kWake, 0, 0);
}

void MessageLoop::runUntil(const std::function<bool()>& done) {
  MSG message;
  // The condition is tested only between messages, so a change made without one goes unnoticed
  // until the next arrives.
  while (!quit_ && !done()) {
    // 0 means WM_QUIT and -1 an error; both end the loop for good.
    if (GetMessageW(&message, nullptr, 0, 0) <= 0) {
      quit_ = true;
      break;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

// Returns as soon as the queue is empty and does not look at quit_.
void MessageLoop::runPending() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

unsigned MessageLoop::addTimer(unsigned periodMs, std::function<void()> tick) {
  // Ids start at 1 and are shared with postDelayed(), so the two kinds never clash in the map.
  const UINT_PTR id = native_->nextTimer++;
  native_->timers[id] = {std::move(tick), false};
  SetTimer(native_->window, id, periodMs, nullptr);
  return static_cast<unsigned>(id);
}

void MessageLoop::removeTimer(unsigned id) {
  // An unknown id, or a timer already removed, is ignored.
  if (native_->timers.erase(id)) KillTimer(native_->window, id);
}

// The id is not returned, so the caller cannot cancel the task; destroying the loop drops it.
void MessageLoop::postDelayed(unsigned delayMs, std::function<void()> task) {
  const UINT_PTR id = native_->nextTimer++;
  native_->timers[id] = {std::move(task), true};
  SetTimer(native_->window, id, delayMs, nullptr);
}

}  // namespace skinkit
