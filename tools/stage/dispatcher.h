// The one handler behind every listener: records the request, takes its faults, routes it
// to a service (or to the control endpoint) and sends the answer. Also names the
// requests httplib refused before any handler saw them. Runs on connection worker threads.
#pragma once

#include <httplib.h>

#include "stage/control_endpoint.h"
#include "stage/reply.h"
#include "stage/stage_state.h"

namespace stage {

class Dispatcher {
 public:
  explicit Dispatcher(StageState& state) : state_(state), control_(state) {}

  void handle(const ListenerInfo& listener, const httplib::Request& request, httplib::Response& response);

  // httplib's error handler: gives the library's own refusals (bad request line, header
  // too large, body too large, bad range) a clear text; leaves the stage's answers alone.
  httplib::Server::HandlerResponse explainRefusal(const httplib::Request& request, httplib::Response& response);
  // httplib's logger: records the requests the library refused.
  void recordRefusal(const ListenerInfo& listener, const httplib::Request& request,
                     const httplib::Response& response);

 private:
  Reply answer(const ListenerInfo& listener, const httplib::Request& request, const Faults& faults);

  StageState& state_;
  ControlEndpoint control_;
};

}  // namespace stage
