// How every log line writes a URL: without what may be secret in it (user, password, query,
// fragment), so that a signed link keeps its token and a login stays out of the log.
// Pure; any thread.
#pragma once

#include <string>

namespace net {

// A text that is no URL comes back unchanged but for a query or fragment, which is cut, and
// whatever stands before an "@" in front of its host.
std::string urlForLog(const std::string& url);

}  // namespace net
