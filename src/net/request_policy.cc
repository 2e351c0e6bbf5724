#include "net/request_policy.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "platform/proxy_settings.h"

namespace net {

namespace {

bool isHttps(const std::string& url) {
  constexpr std::string_view kHttps = "https://";
  return url.size() >= kHttps.size() && std::equal(kHttps.begin(), kHttps.end(), url.begin(), [](char want, char got) {
           return want == std::tolower(static_cast<unsigned char>(got));
         });
}

}  // namespace

bool redirectAllowed(const std::string& from, const std::string& to) { return !isHttps(from) || isHttps(to); }

void applyRequestPolicy(CURL* handle, const std::string& url) {
  if (handle == nullptr) return;
  const bool secure = isHttps(url);
  // Only the web's protocols, for requests and for redirects: a URL or redirect from a server
  // must not send a request to another kind of service.
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  // An HTTPS conversation that is redirected to plain HTTP would send its body and ids in clear.
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
  const platform::RequestProxy chosen = platform::requestProxy(url);
  // An empty proxy turns libcurl's own reading of the variables off: the choice is ours.
  curl_easy_setopt(handle, CURLOPT_PROXY, chosen.proxy.c_str());
  curl_easy_setopt(handle, CURLOPT_NOPROXY, chosen.bypass.empty() ? nullptr : chosen.bypass.c_str());
  // A tunnel's "200 Connection established" is the proxy's answer, not the server's: header
  // checks (a range answered with 200, the probe's headers) only see the server's.
  curl_easy_setopt(handle, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
}

}  // namespace net
