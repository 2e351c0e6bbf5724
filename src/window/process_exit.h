// Ending the program: the quit message that ends the window thread's loop (the orderly paths)
// and ending the whole process at once (the cancel question's Yes). Behind an interface so
// that tests observe both instead of the test program ending. Window thread (the real one
// checks it in debug builds).
#pragma once

#include "skinkit/application.h"

namespace window {

class ProcessExit {
 public:
  virtual ~ProcessExit() = default;
  virtual void quitMessageLoop() = 0;
  // Does not return in the real program.
  virtual void exitProcess(int code) = 0;
};

class RealProcessExit : public ProcessExit {
 public:
  explicit RealProcessExit(skinkit::Application& app) : app_(app) {}
  void quitMessageLoop() override;
  // Flushes the log and ends the process without running other threads' destructors.
  void exitProcess(int code) override;

 private:
  skinkit::Application& app_;
};

}  // namespace window
