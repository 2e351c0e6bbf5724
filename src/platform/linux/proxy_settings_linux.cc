/*
 * Picks between two sources of proxy settings, in opposite orders: currentUserProxySettings() asks
 * the desktop first, requestProxy() the environment.
 */
#include "platform/linux/proxy_sources.h"
#include "platform/proxy_settings.h"

namespace platform {

// The desktop's settings win when they name a mode; else the environment's.
ProxySettingsQuery currentUserProxySettings() {
  ProxySettingsQuery query;
  // Finding no settings in either source is still a success, with `settings` left at its default.
  query.succeeded = true;
  if (auto desktop = linux_os::desktopProxySettings(g_settings_schema_source_get_default(), nullptr)) {
    query.settings = std::move(*desktop);
  } else if (auto environment = linux_os::environmentProxySettings()) {
    query.settings = std::move(*environment);
  }
  return query;
}

RequestProxy requestProxy(const std::string& url) {
  if (auto environment = linux_os::environmentRequestProxy(url)) return *environment;
  if (auto desktop = linux_os::desktopRequestProxy(url, g_settings_schema_source_get_default(), nullptr)) {
    return *desktop;
  }
  return {};
}

}  // namespace platform
