// A TCP proxy on loopback that makes a fast local server look like one far away: it delays
// each direction by half the round trip, holds each connection and all of them together to
// their rates, and cuts connections after a random count of bytes, reproducibly from a seed.
// One thread runs the loop (run); stop() may be called from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "shaper/shaper_options.h"
#include "shaper/unique_fd.h"

namespace shaper {

struct ShaperCounts {
  std::uint64_t connections = 0;
  std::uint64_t cuts = 0;
  std::uint64_t bytesDown = 0;  // delivered to clients
};

class ShapingProxy {
 public:
  ShapingProxy() = default;
  ShapingProxy(const ShapingProxy&) = delete;
  ShapingProxy& operator=(const ShapingProxy&) = delete;

  // Checks the options and starts listening. 0, or -1 with the reason in *error.
  int open(const ShaperOptions& options, std::string* error);
  // The address it listens on, with the port it was given.
  const LoopbackEndpoint& listening() const { return options_.listen; }
  // Serves until stop() or the end of its lifetime. 0, or -1 when the loop failed.
  int run();
  void stop();
  ShaperCounts counts() const;

 private:
  class Loop;

  ShaperOptions options_;
  UniqueFd listener_;
  UniqueFd wake_;  // stop() writes to it
  std::atomic<std::uint64_t> connections_{0};
  std::atomic<std::uint64_t> cuts_{0};
  std::atomic<std::uint64_t> bytesDown_{0};
};

// 0 when the options can be served, else -1 with the reason.
int checkOptions(const ShaperOptions& options, std::string* error);

}  // namespace shaper
