// What every HTTP request of the program obeys, whoever makes it (update query, length probe,
// segments, telemetry): HTTP and HTTPS only; a redirect never leaves HTTPS for plain HTTP;
// no cookie engine; the proxy the system names for the URL (see platform/proxy_settings.h).
// Call after the handle's own options and before each perform; any thread, one handle each.
#pragma once

#include <curl/curl.h>

#include <string>

namespace net {

void applyRequestPolicy(CURL* handle, const std::string& url);

// For redirects followed by hand, one request at a time: whether `to` may follow `from`
// (never from HTTPS to anything else).
bool redirectAllowed(const std::string& from, const std::string& to);

}  // namespace net
