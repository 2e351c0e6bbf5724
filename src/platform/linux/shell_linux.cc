/*
 * Opens a URL or path with the desktop's default application, or shows a file in the file manager.
 * A handler from testHandler() takes the request before the desktop is asked. shellReveal tries
 * the file manager over the session bus, then falls back to shellOpen on the parent folder, which
 * consults the Open handler in turn.
 */
#include "platform/shell.h"

#include <gio/gio.h>

#include <filesystem>

#include "platform/linux/private_bus.h"
#include "platform/shell_handlers.h"

namespace platform {
namespace {

constexpr char kFileManager[] = "org.freedesktop.FileManager1";
constexpr char kFileManagerPath[] = "/org/freedesktop/FileManager1";
constexpr int kCallTimeoutMs = 5000;

std::string fileUri(const std::string& path) {
  GFile* file = g_file_new_for_path(std::filesystem::absolute(path).c_str());
  char* uri = g_file_get_uri(file);
  std::string text = uri;
  g_free(uri);
  g_object_unref(file);
  return text;
}

bool showItems(const std::string& uri) {
  const BusConnection bus = openPrivateBus(G_BUS_TYPE_SESSION);
  if (!bus) return false;
  // The ^as format reads entries up to the null, so the terminator must stay.
  const char* uris[] = {uri.c_str(), nullptr};
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(bus.get(), kFileManager, kFileManagerPath, kFileManager, "ShowItems",
                                                g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE,
                                                kCallTimeoutMs, nullptr, &error);
  g_clear_error(&error);
  if (!reply) return false;
  g_variant_unref(reply);
  return true;
}

}  // namespace

bool shellOpen(const std::string& urlOrPath) {
  if (const ShellHandler handler = testHandler(ShellRequest::Open)) return handler(urlOrPath);
  // Text without a scheme is taken as a path.
  const std::string uri = g_uri_peek_scheme(urlOrPath.c_str()) == nullptr ? fileUri(urlOrPath) : urlOrPath;
  GError* error = nullptr;
  const bool opened = g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error);
  if (error) g_error_free(error);
  return opened;
}

bool shellReveal(const std::string& path) {
  if (const ShellHandler handler = testHandler(ShellRequest::Reveal)) return handler(path);
  if (showItems(fileUri(path))) return true;
  return shellOpen(std::filesystem::absolute(path).parent_path().string());
}

}  // namespace platform
