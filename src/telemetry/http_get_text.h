// httpGetText: the web-log component's GET of a small text (log-server bootstrap, user and
// tool queries, geolocation): the system's proxy, 6 s to connect, 6 s without data ends the
// transfer, and only an HTTP 200 answer counts. Reentrant: a new handle per call.
#pragma once

#include <string>

namespace weblog {

// Appends the body to `out`; 0, or -1 on any failure (no handle, transfer failure, a status
// other than 200, an answer over kMaxAnswerBytes).
int httpGetText(const std::string& url, std::string& out);

// Bytes a URL cannot carry as they are (controls, blanks, non-ASCII, quotes and brackets)
// as "%XX", as the system's HTTP stack does before sending; everything else unchanged.
std::string escapeUnsafeUrlBytes(const std::string& url);

}  // namespace weblog
