// The current user's proxy settings as the system's network settings hold them, in the
// shape of the classic per-user proxy record: auto-detection, a configuration script, a
// proxy list ("http=host:port;https=host:port") and a bypass list. Credentials found in
// proxy URLs are left out. Reentrant: every call reads the settings afresh.
#pragma once

#include <optional>
#include <string>

namespace platform {

struct ProxySettings {
  bool autoDetect = false;
  std::optional<std::string> autoConfigUrl;
  std::optional<std::string> proxy;
  std::optional<std::string> proxyBypass;
};

struct ProxySettingsQuery {
  bool succeeded = false;
  int lastError = 0;  // the system's error code when the query failed
  ProxySettings settings;
};

ProxySettingsQuery currentUserProxySettings();

}  // namespace platform
