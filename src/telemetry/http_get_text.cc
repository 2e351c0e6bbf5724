/*
 * Fetches one URL into a string over a libcurl handle made for that call alone. httpGetText
 * escapes the URL with escapeUnsafeUrlBytes, sets the limits, runs the transfer and hands the body
 * over only once both the transfer and the status have passed.
 */
#include "telemetry/http_get_text.h"

#include "net/request_policy.h"
#include "telemetry/curl_handle.h"

namespace weblog {
namespace {

constexpr long kConnectTimeoutMs = 6000;
constexpr long kReceiveTimeoutSeconds = 6;
// A trickling answer must not hold its caller for ever.
constexpr long kTotalTimeoutSeconds = 60;
constexpr long kMaxRedirects = 5;

}  // namespace

std::string escapeUnsafeUrlBytes(const std::string& url) {
  static constexpr std::string_view kUnsafe = "\"<>\\^`{|}";
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(url.size());
  for (char ch : url) {
    // Without the cast a byte such as 0xE4 could be negative where char is signed, and would index
    // outside kDigits.
    const auto c = static_cast<unsigned char>(ch);
    // A percent sign is not in the set, so escapes already present survive: "a b%20c" becomes
    // "a%20b%20c".
    if (c <= 0x20 || c >= 0x7F || kUnsafe.find(ch) != std::string_view::npos) {
      out += '%';
      out += kDigits[c >> 4];
      out += kDigits[c & 0x0F];
    } else {
      out += ch;
    }
  }
  return out;
}

int httpGetText(const std::string& url, std::string& out) {
  CurlEasy handle = newCurlEasy();
  if (!handle) return -1;
  CURL* curl = handle.get();
  const std::string target = escapeUnsafeUrlBytes(url);
  // libcurl keeps only a pointer to this list, so it must live until the transfer has ended.
  CurlList headers;
  for (const char* line : {"Accept: */*", "Accept-Language: zh-cn", "Cache-Control: no-cache", "Pragma: no-cache"})
    headers.reset(curl_slist_append(headers.release(), line));
  std::string body;
  curl_easy_setopt(curl, CURLOPT_URL, target.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(curl, CURLOPT_USERAGENT,
                   "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0; MyIE2; .NET CLR 1.1.4322)");
  curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
  // Together with the next option: a rate under one byte per second for six seconds ends the
  // transfer, while a slow answer that keeps moving runs on to the total limit.
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, kReceiveTimeoutSeconds);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, kTotalTimeoutSeconds);
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &appendToString);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
  setTrustedRoots(curl);
  net::PolicedRequest request(curl, target);

  const CURLcode result = curl_easy_perform(curl);
  request.performed();
  if (result != CURLE_OK) return -1;
  long status = 0;
  if (curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status != 200) return -1;
  // The first change to the caller's text, so a failed call leaves it as it was.
  out += body;
  return 0;
}

}  // namespace weblog
