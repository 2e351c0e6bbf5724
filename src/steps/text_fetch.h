// The GET the background queries use: the body of a URL as text (whatever the HTTP status)
// and the transfer's libcurl result code (0 = done). libcurl_text_fetch.h makes one on the
// download engine's CLibcurlTool; tests may give their own.
#pragma once

#include <functional>
#include <string>

using TextFetch = std::function<int(const std::string& url, std::string& body)>;
