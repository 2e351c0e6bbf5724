/*
 * Runs one blocking HTTP request through libcurl and hands back what came of it. perform turns the
 * request's fields into options of a fresh easy handle, and libcurl then feeds the received bytes
 * through append into two strings of the result, one for the body and one for the raw header
 * lines. HttpResult::header later searches those raw lines on demand, so no header is parsed
 * during the transfer.
 */
#include "http_client.h"

#include <strings.h>

#include <memory>

namespace stage_test {
namespace {

std::size_t append(char* data, std::size_t size, std::size_t count, void* target) {
  static_cast<std::string*>(target)->append(data, size * count);
  // libcurl takes a return value other than the number of bytes it offered as a write error and
  // ends the transfer.
  return size * count;
}

struct EasyDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

}  // namespace

std::string HttpResult::header(const std::string& name) const {
  // The last block is the final response's.
  std::size_t blockStart = 0;
  // headerText holds one block per response, so a followed redirect leaves two. Searching for the
  // line break before HTTP/ keeps a value that merely contains HTTP/ from starting a block.
  for (std::size_t at = headerText.find("HTTP/"); at != std::string::npos; at = headerText.find("\r\nHTTP/", at + 1)) {
    blockStart = at;
  }
  std::size_t line = headerText.find("\r\n", blockStart);
  while (line != std::string::npos && line + 2 < headerText.size()) {
    const std::size_t start = line + 2;
    const std::size_t end = headerText.find("\r\n", start);
    const std::string text = headerText.substr(start, end - start);
    const std::size_t colon = text.find(':');
    // The colon has to sit right after the name: Allow matches "Allow: GET" with the colon at 5,
    // while X-Allow has it at 7.
    if (colon == name.size() && strncasecmp(text.c_str(), name.c_str(), name.size()) == 0) {
      std::size_t value = colon + 1;
      while (value < text.size() && text[value] == ' ') ++value;
      return text.substr(value);
    }
    line = end;
  }
  return {};
}

HttpResult perform(const HttpRequest& request) {
  HttpResult result;
  std::unique_ptr<CURL, EasyDeleter> curl(curl_easy_init());
  std::unique_ptr<curl_slist, ListDeleter> headers;
  // release gives the list up before the append, because curl_slist_append returns the head of the
  // same list and reset would otherwise free it.
  for (const auto& header : request.headers) headers.reset(curl_slist_append(headers.release(), header.c_str()));
  std::unique_ptr<curl_slist, ListDeleter> resolve;
  for (const auto& entry : request.resolve) resolve.reset(curl_slist_append(resolve.release(), entry.c_str()));
  curl_easy_setopt(curl.get(), CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(curl.get(), CURLOPT_RESOLVE, resolve.get());
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, append);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &result.body);
  curl_easy_setopt(curl.get(), CURLOPT_HEADERFUNCTION, append);
  curl_easy_setopt(curl.get(), CURLOPT_HEADERDATA, &result.headerText);
  curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
  curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, request.followRedirects ? 1L : 0L);
  curl_easy_setopt(curl.get(), CURLOPT_MAXREDIRS, request.maxRedirects);
  curl_easy_setopt(curl.get(), CURLOPT_PROXY, "");
  if (!request.caFile.empty()) curl_easy_setopt(curl.get(), CURLOPT_CAINFO, request.caFile.c_str());
  if (!request.range.empty()) curl_easy_setopt(curl.get(), CURLOPT_RANGE, request.range.c_str());
  if (request.method == "HEAD") {
    curl_easy_setopt(curl.get(), CURLOPT_NOBODY, 1L);
  } else if (request.method == "POST") {
    // The size goes first: COPYPOSTFIELDS copies at once and would use strlen without it, cutting
    // a body at its first zero byte.
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE, static_cast<long>(request.body.size()));
    curl_easy_setopt(curl.get(), CURLOPT_COPYPOSTFIELDS, request.body.c_str());
  } else if (request.method != "GET") {
    curl_easy_setopt(curl.get(), CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }
  const auto started = std::chrono::steady_clock::now();
  result.code = curl_easy_perform(curl.get());
  result.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &result.status);
  curl_easy_getinfo(curl.get(), CURLINFO_REDIRECT_COUNT, &result.redirects);
  return result;
}

}  // namespace stage_test
