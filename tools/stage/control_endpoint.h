// The stage's own endpoint under /_stage/, for tests and scripts that drive a running
// stage from outside: read and clear the record, change faults and the catalog while
// downloads run, read the environment lines. Answers loopback peers only.
// Called on connection worker threads.
#pragma once

#include <httplib.h>

#include <string_view>

#include "stage/stage_state.h"

namespace stage {

inline constexpr std::string_view kControlPrefix = "/_stage/";

class ControlEndpoint {
 public:
  explicit ControlEndpoint(StageState& state) : state_(state) {}

  void handle(const httplib::Request& request, httplib::Response& response);

 private:
  StageState& state_;
};

bool isLoopbackAddress(std::string_view address);

}  // namespace stage
