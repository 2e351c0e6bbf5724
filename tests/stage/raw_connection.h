// A plain TCP connection to the stage for what no HTTP client sends: malformed requests,
// idle connections. Closed with the object.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace stage_test {

class RawConnection {
 public:
  explicit RawConnection(std::uint16_t port);
  ~RawConnection();
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool connected() const { return fd_ >= 0; }
  bool send(const std::string& bytes);
  // What arrives until a whole response is in, the peer closes, or the time is up.
  std::string receive(std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));

 private:
  int fd_ = -1;
};

}  // namespace stage_test
