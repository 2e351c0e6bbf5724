/*
 * Starts libcurl on first need, hands out owned handles and supplies the options and callback that
 * requests share.
 */
#include "telemetry/curl_handle.h"

#include <mutex>

#include "platform/tls_roots.h"

namespace weblog {

CURLcode startCurlOnce() {
  static std::once_flag once;
  static CURLcode result = CURLE_OK;
  // Threads that arrive during the start wait for it. The result is kept, so a failed start is not
  // tried again.
  std::call_once(once, [] { result = curl_global_init(CURL_GLOBAL_DEFAULT); });
  return result;
}

CurlEasy newCurlEasy() {
  if (startCurlOnce() != CURLE_OK) return nullptr;
  // Protocols, redirects and proxy are set per request by net::PolicedRequest.
  return CurlEasy(curl_easy_init());
}

CURLcode setTrustedRoots(CURL* handle) {
  const std::string caFile = platform::tlsRootsFile();
  // With no file named, libcurl keeps its built-in default roots.
  if (caFile.empty()) return CURLE_OK;
  return curl_easy_setopt(handle, CURLOPT_CAINFO, caFile.c_str());
}

std::size_t appendToString(char* data, std::size_t size, std::size_t count, void* target) {
  auto* text = static_cast<std::string*>(target);
  const std::size_t bytes = size * count;
  // A count other than the one offered makes libcurl end the transfer with a write error.
  if (text->size() + bytes > kMaxAnswerBytes) return 0;
  text->append(data, bytes);
  return bytes;
}

}  // namespace weblog
