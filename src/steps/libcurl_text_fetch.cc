/*
 * Wraps one CLibcurlTool in a fetch function whose copies share the tool through the shared_ptr.
 */
#include "steps/libcurl_text_fetch.h"

#include <memory>

#include "download/libcurl_tool.h"

TextFetch libcurlTextFetch(bool logErrors) {
  auto tool = std::make_shared<CLibcurlTool>();
  return [tool, logErrors](const std::string& url, std::string& body) {
    return static_cast<int>(tool->getUrlContent(url, body, logErrors));
  };
}
