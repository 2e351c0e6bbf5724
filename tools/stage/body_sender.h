// Sends one response body chunk by chunk as an httplib content provider, applying the
// throttle, stall and drop faults of its path as they stand at each chunk. Runs on the
// connection's worker thread.
#pragma once

#include <httplib.h>

#include <cstdint>
#include <memory>
#include <string>

#include "stage/body_source.h"
#include "stage/faults.h"

namespace stage {

class BodySender {
 public:
  // Sends `length` bytes of `body` from `first` on; `faults` are those the request took
  // and `faultPath` names the entry of the board that live changes come from. Without a
  // board the body goes out as it is.
  BodySender(std::shared_ptr<const BodySource> body, std::uint64_t first, std::uint64_t length,
             const Faults& faults, std::string faultPath, const FaultBoard* board);

  // The provider to hand to httplib::Response::set_content_provider.
  httplib::ContentProvider provider() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace stage
