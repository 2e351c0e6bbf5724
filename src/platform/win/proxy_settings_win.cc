// WinHTTP's copy of the user's Internet Explorer proxy settings.
#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <vector>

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

// The entries of a list the system separates with semicolons or spaces.
std::vector<std::string> entries(const std::string& list) {
  std::vector<std::string> found;
  std::size_t start = 0;
  while (start <= list.size()) {
    const std::size_t end = std::min(list.find_first_of("; ", start), list.size());
    if (end > start) found.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  return found;
}

// "host:port" for every scheme, or "http=host:port;https=host:port;socks=host:port".
std::string proxyFor(const std::string& list, bool secure) {
  std::string fallback;
  for (const std::string& entry : entries(list)) {
    const std::size_t equals = entry.find('=');
    if (equals == std::string::npos) return "http://" + entry;
    const std::string scheme = entry.substr(0, equals);
    const std::string address = entry.substr(equals + 1);
    if (address.empty()) continue;
    if (_stricmp(scheme.c_str(), secure ? "https" : "http") == 0) return "http://" + address;
    if (_stricmp(scheme.c_str(), "socks") == 0 && fallback.empty()) fallback = "socks4a://" + address;
  }
  return fallback;
}

// The bypass list in libcurl's form: commas between hosts, and no "<local>" (short names).
std::string bypassFor(const std::string& list) {
  std::string hosts;
  for (const std::string& entry : entries(list)) {
    if (_stricmp(entry.c_str(), "<local>") == 0) continue;
    if (!hosts.empty()) hosts += ',';
    hosts += entry.rfind("*.", 0) == 0 ? entry.substr(1) : entry;
  }
  return hosts;
}

}  // namespace

// The user's manual proxy; a configuration script or auto-detection needs a script engine
// this program does not have, and the request goes direct as it always did.
RequestProxy requestProxy(const std::string& url) {
  const ProxySettingsQuery query = currentUserProxySettings();
  if (!query.succeeded || !query.settings.proxy) return {};
  RequestProxy chosen;
  chosen.proxy = proxyFor(*query.settings.proxy, url.rfind("https://", 0) == 0);
  if (chosen.proxy.empty()) return {};
  chosen.source = RequestProxy::Source::Desktop;
  chosen.bypass = bypassFor(query.settings.proxyBypass.value_or(""));
  return chosen;
}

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
