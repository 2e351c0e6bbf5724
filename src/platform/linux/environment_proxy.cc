/*
 * Turns the proxy environment variables into two forms: the one proxy for a given URL, and a
 * semicolon-separated list covering the schemes. Both look names up through variable(). The list
 * passes its values through withoutCredentials and rewrites no_proxy with semicolons, while the
 * single proxy keeps both as they were set.
 */
#include <cstdlib>
#include <vector>

#include "platform/linux/proxy_sources.h"

namespace platform::linux_os {
namespace {

// The lower-case name wins over the upper-case one, and an empty value counts as unset, so the
// search moves on.
std::optional<std::string> variable(const std::string& lowerName) {
  std::string upperName = lowerName;
  for (char& c : upperName) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  for (const auto& name : {lowerName, upperName}) {
    const char* value = std::getenv(name.c_str());
    if (value != nullptr && *value != '\0') return std::string(value);
  }
  return std::nullopt;
}

// no_proxy separates hosts with commas, the classic bypass list with semicolons.
std::string bypassList(std::string_view noProxy) {
  // " a.com, b.org,," becomes "a.com;b.org": blanks around a host go and empty entries are
  // dropped.
  std::string list;
  while (!noProxy.empty()) {
    const auto comma = noProxy.find(',');
    std::string_view host = noProxy.substr(0, comma);
    noProxy = comma == std::string_view::npos ? std::string_view{} : noProxy.substr(comma + 1);
    while (!host.empty() && (host.front() == ' ' || host.front() == '\t')) host.remove_prefix(1);
    while (!host.empty() && (host.back() == ' ' || host.back() == '\t')) host.remove_suffix(1);
    if (host.empty()) continue;
    if (!list.empty()) list += ';';
    list += host;
  }
  return list;
}

}  // namespace

std::optional<RequestProxy> environmentRequestProxy(const std::string& url) {
  // The match is case-sensitive, and any URL without this prefix is looked up under http_proxy.
  const bool secure = url.rfind("https://", 0) == 0;
  auto proxy = variable(secure ? "https_proxy" : "http_proxy");
  if (!proxy) proxy = variable("all_proxy");
  if (!proxy) return std::nullopt;
  RequestProxy chosen;
  chosen.source = RequestProxy::Source::Environment;
  chosen.proxy = *proxy;
  chosen.bypass = variable("no_proxy").value_or("");
  return chosen;
}

std::optional<ProxySettings> environmentProxySettings() {
  std::string proxies;
  for (const auto& [variableName, scheme] :
       std::vector<std::pair<std::string, std::string>>{
           {"http_proxy", "http="}, {"https_proxy", "https="}, {"ftp_proxy", "ftp="}, {"all_proxy", ""}}) {
    // all_proxy serves every scheme, as an entry without "scheme=" does in the list.
    const auto value = variable(variableName);
    if (!value) continue;
    if (!proxies.empty()) proxies += ';';
    proxies += scheme + withoutCredentials(*value);
  }
  // Without a proxy there are no settings, even if no_proxy is set.
  if (proxies.empty()) return std::nullopt;
  ProxySettings settings;
  settings.proxy = proxies;
  if (const auto noProxy = variable("no_proxy")) {
    // A no_proxy of only commas and blanks leaves proxyBypass untouched.
    if (std::string list = bypassList(*noProxy); !list.empty()) settings.proxyBypass = list;
  }
  return settings;
}

}  // namespace platform::linux_os
