// ThreadCheck: the thread rule of a header ("window thread"), checked. It remembers the
// thread that made it; in a debug build a check on any other thread prints what was called
// and aborts, so a wrong-thread call fails in the tests instead of racing in the field.
// Release builds check nothing. Cheap enough for every call of a window-thread method.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <thread>

class ThreadCheck {
 public:
  bool onOwnThread() const { return std::this_thread::get_id() == owner_; }

  // `what` names the call in the message, e.g. "RunWindow::showProgress".
  void check([[maybe_unused]] const char* what) const {
#ifndef NDEBUG
    if (onOwnThread()) return;
    std::fprintf(stderr, "%s called off its thread\n", what);
    std::abort();
#endif
  }

 private:
  std::thread::id owner_ = std::this_thread::get_id();
};
