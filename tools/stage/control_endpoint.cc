/*
 * Checks the peer's address first, then lets the rest of the path and the method together pick one
 * branch. The branches read or change the request log, the faults and the catalog in the
 * StageState that the dispatcher uses for ordinary requests, so a change here affects requests
 * served on other threads.
 */
#include "stage/control_endpoint.h"

#include <charconv>

#include "stage/catalog_json.h"
#include "stage/environment.h"
#include "stage/reply.h"

namespace stage {
namespace {

// Gives sendReply no faults, unlike the dispatcher's ordinary replies.
void answer(const httplib::Request& request, httplib::Response& response, Reply reply) {
  sendReply(request, response, std::move(reply));
}

}  // namespace

// Compares text only. The last form is an IPv4 loopback peer as an IPv6 socket reports it.
bool isLoopbackAddress(std::string_view address) {
  return address.starts_with("127.") || address == "::1" || address.starts_with("::ffff:127.");
}

void ControlEndpoint::handle(const httplib::Request& request, httplib::Response& response) {
  if (!isLoopbackAddress(request.remote_addr)) {
    answer(request, response, errorReply(403, "the control endpoint answers loopback only"));
    return;
  }
  // The path must start with kControlPrefix, which the dispatcher checks before calling; substr
  // throws on a shorter one. "/_stage/faults" leaves "faults".
  const std::string_view what = std::string_view(request.path).substr(kControlPrefix.size());
  const std::string& method = request.method;
  const auto changed = [&](int result, const std::string& error) {
    answer(request, response, result == 0 ? textReply(200, "ok\n") : textReply(400, error + "\n"));
  };
  std::string error;
  if (what == "health" && method == "GET") {
    answer(request, response, textReply(200, "ok\n"));
  } else if (what == "env" && method == "GET") {
    answer(request, response, textReply(200, environmentText(environmentLines(state_))));
  } else if (what == "requests" && method == "GET") {
    std::uint64_t since = 0;
    const std::string from = request.get_param_value("since");
    // since stays 0 when the parameter is absent or does not start with a digit, which makes the
    // number optional.
    std::from_chars(from.data(), from.data() + from.size(), since);
    std::string lines;
    for (const auto& recorded : state_.log.since(since)) lines += recorded.toJson() + "\n";
    answer(request, response, textReply(200, std::move(lines), "application/x-ndjson"));
  } else if (what == "requests" && method == "DELETE") {
    state_.log.clear();
    answer(request, response, textReply(200, "ok\n"));
  } else if (what == "faults" && method == "POST") {
    // error is bound by reference, so changed reads the text this call has just written.
    changed(applyFaultsJson(request.body, state_.faults, &error), error);
  } else if (what == "faults" && method == "DELETE") {
    state_.faults.clearAll();
    answer(request, response, textReply(200, "ok\n"));
  } else if (what == "catalog" && method == "POST") {
    changed(applyCatalogJson(request.body, state_.catalog, state_.faults, &error), error);
  } else {
    // A known name with another method lands here too, so it gets 404 and not 405.
    answer(request, response, errorReply(404, "no control " + std::string(what) + " for " + method));
  }
}

}  // namespace stage
