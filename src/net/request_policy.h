// What every HTTP request of the program obeys, whoever makes it (update query, length probe,
// segments, telemetry): HTTP and HTTPS only; a redirect never leaves HTTPS for plain HTTP;
// no cookie engine; the proxy the system names for the URL (see platform/proxy_settings.h),
// whose login goes no more once a proxy refused it (see ProxyLoginRecord).
// Any thread, one handle each.
#pragma once

#include <curl/curl.h>

#include <string>

#include "net/proxy_login_record.h"

namespace net {

// One request under the rules. Make it after the handle's own options, right before the
// perform: it sets the rules on the handle, and may wait while another request is the first
// to try the same proxy login. Call performed() after the perform.
class PolicedRequest {
 public:
  // `forcedProxy`: a proxy the caller chose over the system's (empty: the system's).
  PolicedRequest(CURL* handle, const std::string& url, const std::string& forcedProxy = {});
  PolicedRequest(const PolicedRequest&) = delete;
  PolicedRequest& operator=(const PolicedRequest&) = delete;

  // Records what the proxy answered: a refusal ends the login for the run.
  void performed();

 private:
  CURL* handle_;
  ProxyLoginRecord::Use login_;
};

// For redirects followed by hand, one request at a time: whether `to` may follow `from`
// (never from HTTPS to anything else).
bool redirectAllowed(const std::string& from, const std::string& to);

}  // namespace net
