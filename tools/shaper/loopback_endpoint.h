// A TCP address on this machine's loopback ("127.0.0.1:8080", "[::1]:8080", "localhost:0").
// Anything else is refused, so that the shaping proxy can neither listen on nor forward to
// another host.
#pragma once

#include <sys/socket.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace shaper {

struct LoopbackEndpoint {
  sockaddr_storage address{};
  socklen_t length = 0;

  bool empty() const { return length == 0; }
  std::uint16_t port() const;
  void setPort(std::uint16_t port);
  std::string text() const;
};

// 0, or -1 with the reason in *error (not loopback, not numeric, bad port).
int parseLoopbackEndpoint(std::string_view text, LoopbackEndpoint& out, std::string* error);

// True for 127.0.0.0/8, ::1 and IPv4-mapped 127.0.0.0/8.
bool isLoopback(const sockaddr_storage& address);

}  // namespace shaper
