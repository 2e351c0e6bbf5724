// ThreadCheck: the thread rule of a header ("window thread"), checked. It remembers the
// thread that made it; in a debug build a check on any other thread prints what was called
// and aborts, so a wrong-thread call fails in the tests instead of racing in the field.
// Release builds check nothing. Cheap enough for every call of a window-thread method.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <thread>

// The same failure for a rule another owner answers (a message loop that knows its thread):
// `onRightThread` false aborts a debug build; `what` names the call in the message.
inline void checkThreadRule([[maybe_unused]] bool onRightThread, [[maybe_unused]] const char* what) {
#ifndef NDEBUG
  if (onRightThread) return;
  std::fprintf(stderr, "%s called off its thread\n", what);
  std::abort();
#endif
}

class ThreadCheck {
 public:
  bool onOwnThread() const { return std::this_thread::get_id() == owner_; }

  // `what` names the call in the message, e.g. "RunWindow::showProgress".
  void check(const char* what) const { checkThreadRule(onOwnThread(), what); }

 private:
  std::thread::id owner_ = std::this_thread::get_id();
};
