// Whether a finished download can be the program that was asked for: a web page (a captive
// portal's login, an error page served with 200) or a length far from the published size
// means the network gave something else, which the user must fix as a connection problem.
// Reads the file only; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace install {

// True when the bytes begin (after blanks and a byte-order mark) with an HTML document.
bool looksLikeHtml(std::string_view head);

// True when the file is not a web page and, when `publishedSize` is above 0, its length is
// within a tenth of it. Logs why not.
bool isPlausibleDownload(const std::string& path, std::int64_t publishedSize);

}  // namespace install
