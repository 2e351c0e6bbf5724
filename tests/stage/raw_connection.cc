/*
 * Opens a TCP connection to a loopback port, sends bytes as given and collects the reply. A failed
 * connect leaves the descriptor at -1, which connected reports and the destructor skips. receive
 * appends chunks until complete finds a whole response, and returns whatever it has on timeout,
 * error or close.
 */
#include "raw_connection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "support/loopback_socket.h"

namespace stage_test {
namespace {

bool complete(const std::string& response) {
  const std::size_t headerEnd = response.find("\r\n\r\n");
  if (headerEnd == std::string::npos) return false;
  const std::size_t length = response.find("Content-Length: ");
  if (length == std::string::npos || length > headerEnd) return true;
  // The 4 is the length of the blank line's \r\n\r\n: with headerEnd at 40 and a length of 5, the
  // response is whole at 49 bytes.
  return response.size() - headerEnd - 4 >= std::stoul(response.substr(length + 16));
}

}  // namespace

RawConnection::RawConnection(std::uint16_t port) {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

RawConnection::~RawConnection() {
  if (fd_ >= 0) ::close(fd_);
}

bool RawConnection::send(const std::string& bytes) { return testing_support::sendAll(fd_, bytes); }

std::string RawConnection::receive(std::chrono::milliseconds timeout) {
  std::string received;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Each wait gets only the time left, so a peer that sends in small pieces cannot stretch the
    // total beyond timeout.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd wait{fd_, POLLIN, 0};
    if (::poll(&wait, 1, static_cast<int>(left.count())) <= 0) break;
    char buffer[4096];
    const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
    if (got <= 0) break;
    received.append(buffer, static_cast<std::size_t>(got));
    // A kept-alive connection stays open: a complete answer is enough.
    if (complete(received)) break;
  }
  return received;
}

}  // namespace stage_test
