// A text GET for the download-information tests: the stage's test client trusting its CA,
// following redirects, the body whatever the status (as the engine's getUrlContent does).
#pragma once

#include <string>

#include "http_client.h"

inline auto stageTextFetch(std::string caFile) {
  return [caFile = std::move(caFile)](const std::string& url, std::string& body) {
    stage_test::HttpRequest request;
    request.url = url;
    request.caFile = caFile;
    request.followRedirects = true;
    stage_test::HttpResult result = stage_test::perform(request);
    body = std::move(result.body);
    return static_cast<int>(result.code);
  };
}
