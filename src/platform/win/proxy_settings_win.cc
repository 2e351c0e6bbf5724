// WinHTTP's copy of the user's Internet Explorer proxy settings.
#include <windows.h>
#include <winhttp.h>

#include "platform/proxy_settings.h"
#include "platform/win/wide_text.h"

namespace platform {
namespace {

std::optional<std::string> takeText(LPWSTR text) {
  if (!text) return std::nullopt;
  std::string value = win::utf8(text);
  GlobalFree(text);
  return value;
}

}  // namespace

ProxySettingsQuery currentUserProxySettings() {
  ProxySettingsQuery query;
  WINHTTP_CURRENT_USER_IE_PROXY_CONFIG config{};
  if (!WinHttpGetIEProxyConfigForCurrentUser(&config)) {
    query.lastError = static_cast<int>(GetLastError());
    return query;
  }
  query.succeeded = true;
  query.settings.autoDetect = config.fAutoDetect != FALSE;
  query.settings.autoConfigUrl = takeText(config.lpszAutoConfigUrl);
  query.settings.proxy = takeText(config.lpszProxy);
  query.settings.proxyBypass = takeText(config.lpszProxyBypass);
  return query;
}

}  // namespace platform
