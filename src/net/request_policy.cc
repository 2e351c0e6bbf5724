#include "net/request_policy.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string_view>

#include "platform/proxy_settings.h"

namespace net {

namespace {

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(), [](char want, char got) {
           return want == std::tolower(static_cast<unsigned char>(got));
         });
}

bool isHttps(const std::string& url) { return startsWithNoCase(url, "https://"); }

// The port libcurl connects to for `proxy` (its default for a proxy naming none); 0 when
// unreadable.
long proxyPort(const std::string& proxy) {
  CURLU* parsed = curl_url();
  long port = 0;
  char* text = nullptr;
  if (parsed != nullptr &&
      curl_url_set(parsed, CURLUPART_URL, proxy.c_str(), CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK) {
    port = curl_url_get(parsed, CURLUPART_PORT, &text, 0) == CURLUE_OK && text != nullptr ? std::atol(text) : 1080;
  }
  curl_free(text);
  curl_url_cleanup(parsed);
  return port;
}

// What a finished transfer of the handle through `proxy` says about its answer to the login.
ProxyAnswer proxyAnswerOf(CURL* handle, const std::string& proxy) {
  long connectCode = 0;
  long status = 0;
  long peerPort = 0;
  char* lastUrl = nullptr;
  curl_easy_getinfo(handle, CURLINFO_HTTP_CONNECTCODE, &connectCode);
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_getinfo(handle, CURLINFO_PRIMARY_PORT, &peerPort);
  curl_easy_getinfo(handle, CURLINFO_EFFECTIVE_URL, &lastUrl);
  if (connectCode == 407) return ProxyAnswer::LoginRefused;
  if (connectCode == 403) return ProxyAnswer::TunnelRefused;
  if (connectCode >= 200 && connectCode < 300) return ProxyAnswer::Accepted;
  // A plain request goes to the proxy whole, and a 407 is the proxy's alone (a 403 may be the
  // server's). Over a tunnel every answer is the server's.
  if (connectCode == 0 && lastUrl != nullptr && startsWithNoCase(lastUrl, "http://")) {
    if (status == 407) return ProxyAnswer::LoginRefused;
    // Any other answer the proxy passed on took the login: later plain requests need not wait
    // behind another still out (a download's segment holds its turn for minutes).
    if (status > 0 && peerPort != 0 && peerPort == proxyPort(proxy)) return ProxyAnswer::PassedOn;
  }
  return ProxyAnswer::Unknown;
}

}  // namespace

bool redirectAllowed(const std::string& from, const std::string& to) { return !isHttps(from) || isHttps(to); }

PolicedRequest::PolicedRequest(CURL* handle, const std::string& url, const std::string& forcedProxy)
    : handle_(handle) {
  if (handle == nullptr) return;
  const bool secure = isHttps(url);
  // Only the web's protocols, for requests and for redirects: a URL or redirect from a server
  // must not send a request to another kind of service.
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  // An HTTPS conversation that is redirected to plain HTTP would send its body and ids in clear.
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
  const platform::RequestProxy chosen = platform::requestProxy(url);
  login_ = proxyLoginRecord().use(forcedProxy.empty() ? chosen.proxy : forcedProxy, hostAndPort(url), !secure);
  // An empty proxy turns libcurl's own reading of the variables off: the choice is ours.
  curl_easy_setopt(handle, CURLOPT_PROXY, login_.proxy().c_str());
  curl_easy_setopt(handle, CURLOPT_NOPROXY, chosen.bypass.empty() ? nullptr : chosen.bypass.c_str());
  // A tunnel's "200 Connection established" is the proxy's answer, not the server's: header
  // checks (a range answered with 200, the probe's headers) only see the server's.
  curl_easy_setopt(handle, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
}

void PolicedRequest::performed() {
  if (handle_ == nullptr) return;
  char* lastUrl = nullptr;
  curl_easy_getinfo(handle_, CURLINFO_EFFECTIVE_URL, &lastUrl);
  login_.answered(proxyAnswerOf(handle_, login_.proxy()), lastUrl != nullptr ? hostAndPort(lastUrl) : std::string());
}

}  // namespace net
