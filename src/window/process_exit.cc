/*
 * Quits the message loop or ends the process; std::_Exit skips atexit handlers and need not flush
 * stdio, so exitProcess flushes the log and C streams first.
 */
#include "window/process_exit.h"

#include <cstdio>
#include <cstdlib>

#include "log/log.h"
#include "log/thread_check.h"

namespace window {

void RealProcessExit::quitMessageLoop() {
  checkThreadRule(app_.loop().isLoopThread(), "ProcessExit::quitMessageLoop");
  app_.quit();
}

void RealProcessExit::exitProcess(int code) {
  checkThreadRule(app_.loop().isLoopThread(), "ProcessExit::exitProcess");
  el::Loggers::flushAll();
  std::fflush(nullptr);
  std::_Exit(code);
}

}  // namespace window
