/*
 * Guards the current URL with a mutex; readers receive their own copy.
 */
#include "session/install_session.h"

std::string InstallSession::currentUrl() const {
  std::lock_guard guard(urlLock_);
  return currentUrl_;
}

void InstallSession::setCurrentUrl(std::string url) {
  std::lock_guard guard(urlLock_);
  currentUrl_ = std::move(url);
}
