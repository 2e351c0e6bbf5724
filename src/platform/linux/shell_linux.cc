#include "platform/shell.h"

#include <gio/gio.h>

#include <filesystem>
#include <mutex>

namespace platform {
namespace {

std::mutex& hookLock() {
  static std::mutex lock;
  return lock;
}

std::function<bool(const std::string&)>& hook() {
  static std::function<bool(const std::string&)> handler;
  return handler;
}

}  // namespace

bool shellOpen(const std::string& urlOrPath) {
  {
    std::lock_guard guard(hookLock());
    if (hook()) return hook()(urlOrPath);
  }
  std::string uri = urlOrPath;
  if (g_uri_peek_scheme(uri.c_str()) == nullptr) {
    GFile* file = g_file_new_for_path(std::filesystem::absolute(urlOrPath).c_str());
    char* fileUri = g_file_get_uri(file);
    uri = fileUri;
    g_free(fileUri);
    g_object_unref(file);
  }
  GError* error = nullptr;
  const bool opened = g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error);
  if (error) g_error_free(error);
  return opened;
}

ScopedShellOpenForTesting::ScopedShellOpenForTesting(std::function<bool(const std::string&)> handler) {
  std::lock_guard guard(hookLock());
  previous_ = std::move(hook());
  hook() = std::move(handler);
}

ScopedShellOpenForTesting::~ScopedShellOpenForTesting() {
  std::lock_guard guard(hookLock());
  hook() = std::move(previous_);
}

}  // namespace platform
