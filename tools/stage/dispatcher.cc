/*
 * Takes a request from the log to its reply: handle records it, takes the faults for its path,
 * waits out a header delay and sends what answer builds. Requests for the control endpoint branch
 * off before any of that. The other two callbacks deal with requests that never reached handle,
 * told apart by a thread-local flag which handle sets and recordRefusal clears, so recordRefusal
 * has to run last for each request.
 */
#include "stage/dispatcher.h"

#include "stage/routing.h"
#include "stage/service_answers.h"

namespace stage {
namespace {

// httplib calls the handler, then the error handler and the logger for the same request
// on the same thread; this tells them whether the request reached the handler.
thread_local bool tHandled = false;

RecordedRequest recordOf(const ListenerInfo& listener, const httplib::Request& request) {
  RecordedRequest recorded;
  recorded.listener = listener.options.name;
  recorded.scheme = listener.scheme();
  recorded.remoteAddress = request.remote_addr;
  recorded.remotePort = request.remote_port;
  recorded.method = request.method;
  recorded.target = request.target;
  recorded.path = request.path;
  const std::size_t question = request.target.find('?');
  // Keeps the raw text after the first "?", while params holds what the library parsed from it.
  if (question != std::string::npos) recorded.query = request.target.substr(question + 1);
  recorded.params.assign(request.params.begin(), request.params.end());
  for (const auto& [name, value] : request.headers) {
    // httplib adds the connection's addresses as headers of its own; the client sent none of them.
    if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT") continue;
    recorded.headers.emplace_back(name, value);
  }
  recorded.bodySize = request.body.size();
  // The copy is cut at kMaxRecordedBody; bodySize above still gives the full length.
  recorded.body = request.body.substr(0, kMaxRecordedBody);
  return recorded;
}

}  // namespace

void Dispatcher::handle(const ListenerInfo& listener, const httplib::Request& request, httplib::Response& response) {
  tHandled = true;
  // Comes before the faults are taken, so a fault set for every path can't shut out the endpoint
  // that clears it.
  if (std::string_view(request.path).starts_with(kControlPrefix)) {
    control_.handle(request, response);
    return;
  }
  // Recorded before any delay, so the log shows the request while its reply is still held back.
  state_.log.add(recordOf(listener, request));
  // Taking uses up one turn of a limited fault, so this must happen once per request; the copy is
  // passed on from here.
  const Faults faults = state_.faults.take(request.path);
  if (faults.headerDelay.count() > 0) {
    const auto deadline = FaultBoard::Clock::now() + faults.headerDelay;
    while (FaultBoard::Clock::now() < deadline) {
      // A wait also ends early when any fault changes. The loop then waits again with the new
      // generation, so the delay keeps its full length, and only a shutdown cuts it short.
      if (!state_.faults.waitUntil(deadline, state_.faults.generation())) {
        sendReply(request, response, errorReply(503, "the stage is stopping"));
        return;
      }
    }
  }
  sendReply(request, response, answer(listener, request, faults), faults, request.path, &state_.faults);
}

// The order is the priority: an injected status, then the redirect, then a canned answer, and only
// then the refusals and the service itself.
Reply Dispatcher::answer(const ListenerInfo& listener, const httplib::Request& request, const Faults& faults) {
  if (faults.status != 0) return errorReply(faults.status, "injected fault");
  // Points back at the request's own URL, query included, so a client that follows it asks the
  // same again.
  if (faults.redirectLoop) return redirectReply(302, requestBase(listener, request) + request.target);
  const Route route = routeRequest(state_, listener, request);
  // Looked up before the two refusals below, so a canned answer can stand on a path that would
  // otherwise give 405 or 404.
  if (const auto canned = state_.catalog.answer(request.path, route.service)) {
    return textReply(canned->status, state_.expand(canned->body), canned->contentType);
  }
  if (route.wrongMethod) {
    Reply refused = errorReply(405, request.method + " is not taken here");
    refused.headers.emplace_back("Allow", route.allowed);
    return refused;
  }
  if (!route.service) return errorReply(404, "nothing here answers " + request.path);
  return serviceReply(state_, listener, *route.service, request);
}

httplib::Server::HandlerResponse Dispatcher::explainRefusal(const httplib::Request& request,
                                                            httplib::Response& response) {
  // Replies with an error status that handle sent also come through here; Unhandled leaves their
  // text as it is.
  if (tHandled) return httplib::Server::HandlerResponse::Unhandled;
  // What the library parsed of a refused range must not cut this text.
  takeOverRanges(request);
  response.set_content(std::to_string(response.status) + " the request was refused\n", "text/plain; charset=utf-8");
  return httplib::Server::HandlerResponse::Handled;
}

void Dispatcher::recordRefusal(const ListenerInfo& listener, const httplib::Request& request,
                               const httplib::Response& response) {
  if (!tHandled) {
    RecordedRequest recorded = recordOf(listener, request);
    recorded.rejectedStatus = response.status;
    state_.log.add(std::move(recorded));
  }
  // The worker thread goes on to other requests, and a flag left set would hide a later refusal.
  tHandled = false;
}

}  // namespace stage
