#include "window/process_exit.h"

#include <cstdio>
#include <cstdlib>

#include "log/log.h"

namespace window {

void RealProcessExit::exitProcess(int code) {
  el::Loggers::flushAll();
  std::fflush(nullptr);
  std::_Exit(code);
}

}  // namespace window
