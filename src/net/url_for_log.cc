#include "net/url_for_log.h"

#include <curl/curl.h>

#include <algorithm>

namespace net {
namespace {

// Frees what curl_url_get hands out.
struct CurlText {
  char* text = nullptr;
  ~CurlText() { curl_free(text); }
};

struct CurlUrl {
  CURLU* handle = curl_url();
  ~CurlUrl() { curl_url_cleanup(handle); }
};

// For a text libcurl's parser refuses (a bad port, a space, no scheme, too long), which a
// request may still have been made with: the query and fragment go, and so does any user
// and password before the host.
std::string withoutSecrets(const std::string& text) {
  std::string kept = text.substr(0, text.find_first_of("?#"));
  const std::size_t scheme = kept.find("://");
  // A URL without a scheme may still name its host after "//", as a web page's links do.
  const std::size_t host = scheme != std::string::npos ? scheme + 3 : kept.rfind("//", 0) == 0 ? 2 : 0;
  const std::size_t authorityEnd = std::min(kept.find('/', host), kept.size());
  const std::size_t at = kept.rfind('@', authorityEnd == 0 ? 0 : authorityEnd - 1);
  if (at != std::string::npos && at >= host && at < authorityEnd) kept.erase(host, at + 1 - host);
  return kept;
}

}  // namespace

std::string urlForLog(const std::string& url) {
  CurlUrl parsed;
  if (parsed.handle == nullptr ||
      curl_url_set(parsed.handle, CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
    return withoutSecrets(url);
  }
  for (CURLUPart part : {CURLUPART_USER, CURLUPART_PASSWORD, CURLUPART_OPTIONS, CURLUPART_QUERY, CURLUPART_FRAGMENT}) {
    curl_url_set(parsed.handle, part, nullptr, 0);
  }
  CurlText text;
  if (curl_url_get(parsed.handle, CURLUPART_URL, &text.text, 0) != CURLUE_OK) return withoutSecrets(url);
  return text.text;
}

}  // namespace net
