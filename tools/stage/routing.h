// Which service a request is for: by its path and method, among the services its listener
// serves and that answer its Host. Any other GET or HEAD goes to the download host.
// Pure over the state; any thread.
#pragma once

#include <httplib.h>

#include <optional>
#include <string>

#include "stage/stage_state.h"

namespace stage {

struct Route {
  std::optional<Service> service;
  bool wrongMethod = false;  // the path is a service's, the method is not one it takes
  std::string allowed;       // for "Allow" when wrongMethod
};

Route routeRequest(const StageState& state, const ListenerInfo& listener, const httplib::Request& request);

// The Host header without its port.
std::string requestHost(const httplib::Request& request);
// "scheme://host:port" as the client addressed this listener.
std::string requestBase(const ListenerInfo& listener, const httplib::Request& request);

}  // namespace stage
