/*
 * Keeps one handler per request kind behind a shared mutex; a scoped object saves the previous
 * handler and puts it back, so nested ones must end in reverse order.
 */
#include "platform/shell_handlers.h"

#include <mutex>

namespace platform {
namespace {

std::mutex& hookLock() {
  static std::mutex lock;
  return lock;
}

ShellHandler& hook(ShellRequest request) {
  static ShellHandler open;
  static ShellHandler reveal;
  return request == ShellRequest::Open ? open : reveal;
}

}  // namespace

// Returns a copy, so the caller can run it without holding the lock.
ShellHandler testHandler(ShellRequest request) {
  std::lock_guard guard(hookLock());
  return hook(request);
}

ScopedShellHandler::ScopedShellHandler(ShellRequest request, ShellHandler handler) : request_(request) {
  std::lock_guard guard(hookLock());
  previous_ = std::move(hook(request_));
  hook(request_) = std::move(handler);
}

ScopedShellHandler::~ScopedShellHandler() {
  std::lock_guard guard(hookLock());
  hook(request_) = std::move(previous_);
}

}  // namespace platform
