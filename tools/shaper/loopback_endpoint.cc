/*
 * Turns ADDRESS:PORT text into a socket address and back, and turns away everything but loopback.
 * Parsing splits host from port, tries the host as IPv4 and then as IPv6, tests the result with
 * isLoopback and only then sets the port and copies the endpoint out, so a refused text leaves the
 * caller's endpoint as it was. The address family selects the sockaddr layout in each accessor;
 * with neither family set, port() is 0, setPort() does nothing and text() is empty.
 */
#include "shaper/loopback_endpoint.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <charconv>
#include <cstring>

namespace shaper {

std::uint16_t LoopbackEndpoint::port() const {
  if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
  if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
  return 0;
}

void LoopbackEndpoint::setPort(std::uint16_t port) {
  if (address.ss_family == AF_INET) reinterpret_cast<sockaddr_in&>(address).sin_port = htons(port);
  if (address.ss_family == AF_INET6) reinterpret_cast<sockaddr_in6&>(address).sin6_port = htons(port);
}

std::string LoopbackEndpoint::text() const {
  char host[INET6_ADDRSTRLEN] = {};
  if (address.ss_family == AF_INET) {
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(address).sin_addr, host, sizeof host);
    return std::string(host) + ":" + std::to_string(port());
  }
  if (address.ss_family == AF_INET6) {
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(address).sin6_addr, host, sizeof host);
    return "[" + std::string(host) + "]:" + std::to_string(port());
  }
  return "";
}

bool isLoopback(const sockaddr_storage& address) {
  if (address.ss_family == AF_INET) {
    const auto& ip = reinterpret_cast<const sockaddr_in&>(address).sin_addr;
    return (ntohl(ip.s_addr) >> 24) == 127;
  }
  if (address.ss_family == AF_INET6) {
    const auto& ip = reinterpret_cast<const sockaddr_in6&>(address).sin6_addr;
    if (IN6_IS_ADDR_LOOPBACK(&ip)) return true;
    return IN6_IS_ADDR_V4MAPPED(&ip) && ip.s6_addr[12] == 127;
  }
  return false;
}

int parseLoopbackEndpoint(std::string_view text, LoopbackEndpoint& out, std::string* error) {
  auto fail = [&](const std::string& reason) {
    if (error) *error = std::string(text) + ": " + reason;
    return -1;
  };
  std::string_view host;
  std::string_view portText;
  if (!text.empty() && text.front() == '[') {
    const std::size_t close = text.find(']');
    if (close == std::string_view::npos || close + 1 >= text.size() || text[close + 1] != ':') {
      return fail("want [ADDRESS]:PORT");
    }
    host = text.substr(1, close - 1);
    portText = text.substr(close + 2);
  } else {
    // The last colon divides, so an IPv6 host may also come without brackets: ::1:8080 is host ::1
    // and port 8080.
    const std::size_t colon = text.rfind(':');
    if (colon == std::string_view::npos) return fail("want ADDRESS:PORT");
    host = text.substr(0, colon);
    portText = text.substr(colon + 1);
  }
  unsigned port = 0;
  const auto [end, parsed] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
  // from_chars stops at the first character it cannot use, so "80x" yields 80 and is caught by the
  // end check; 70000 fits an unsigned and is caught by the range check.
  if (portText.empty() || parsed != std::errc() || end != portText.data() + portText.size() || port > 65535) {
    return fail("bad port");
  }
  if (host == "localhost") host = "127.0.0.1";
  // inet_pton wants a terminated string, which a string_view does not promise.
  const std::string hostText(host);
  LoopbackEndpoint endpoint;
  auto& v4 = reinterpret_cast<sockaddr_in&>(endpoint.address);
  auto& v6 = reinterpret_cast<sockaddr_in6&>(endpoint.address);
  if (inet_pton(AF_INET, hostText.c_str(), &v4.sin_addr) == 1) {
    v4.sin_family = AF_INET;
    endpoint.length = sizeof v4;
  } else if (inet_pton(AF_INET6, hostText.c_str(), &v6.sin6_addr) == 1) {
    v6.sin6_family = AF_INET6;
    endpoint.length = sizeof v6;
  } else {
    return fail("not a numeric address (host names are not looked up)");
  }
  if (!isLoopback(endpoint.address)) return fail("not a loopback address; the proxy stays on this machine");
  endpoint.setPort(static_cast<std::uint16_t>(port));
  out = endpoint;
  return 0;
}

}  // namespace shaper
