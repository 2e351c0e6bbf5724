// The current user's proxy settings as the system's network settings hold them, in the
// shape of the classic per-user proxy record: auto-detection, a configuration script, a
// proxy list ("http=host:port;https=host:port") and a bypass list. Credentials found in
// proxy URLs are left out. Reentrant: every call reads the settings afresh.
#pragma once

#include <optional>
#include <string>
#include <string_view>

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

// The proxy a request to `url` goes through: the proxy variables first (http_proxy or
// https_proxy by the URL's scheme, else all_proxy; no_proxy as the bypass list), then the
// desktop's manual setting. `proxy` keeps its credentials (it is for the request, never for a
// log); empty means a direct connection.
struct RequestProxy {
  enum class Source { None, Environment, Desktop };
  Source source = Source::None;
  std::string proxy;
  std::string bypass;  // comma-separated hosts that go direct
};
RequestProxy requestProxy(const std::string& url);
// For the log: "direct", or the source and the proxy without its credentials
// ("environment http://proxy:3128").
std::string describeForLog(const RequestProxy& chosen);
// The URL without the user name and password it may carry ("http://u:p@h:1/" -> "http://h:1/"),
// whatever characters they hold: everything between the scheme and the last "@" goes.
std::string withoutCredentials(std::string_view url);

}  // namespace platform
