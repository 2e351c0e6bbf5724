/*
 * Serves counted bytes over loopback TCP and fetches them from the client side. An accepting
 * thread starts a worker for every connection and records both under a mutex. These threads block
 * in accept, read or send, so the destructor first shuts the sockets down and then joins.
 */
#include "byte_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace shaper_test {
namespace {

sockaddr_in loopback(std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  return address;
}

}  // namespace

ByteServer::ByteServer() {
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Port 0 lets the kernel pick a free port, which getsockname reads back below.
  sockaddr_in address = loopback(0);
  if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener_, 64) != 0) return;
  socklen_t length = sizeof address;
  getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  acceptor_ = std::thread([this] { acceptLoop(); });
}

ByteServer::~ByteServer() {
  stopping_ = true;
  // Wakes the acceptor from accept4; the flag alone would not.
  shutdown(listener_, SHUT_RDWR);
  if (acceptor_.joinable()) acceptor_.join();
  {
    std::lock_guard lock(mutex_);
    for (int fd : clients_) shutdown(fd, SHUT_RDWR);
  }
  // Needs no lock: the acceptor has been joined, so workers_ no longer grows.
  for (auto& worker : workers_) worker.join();
  close(listener_);
}

void ByteServer::acceptLoop() {
  while (!stopping_) {
    const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    std::lock_guard lock(mutex_);
    clients_.push_back(fd);
    workers_.emplace_back([fd] {
      serve(fd);
      shutdown(fd, SHUT_RDWR);
    });
  }
}

void ByteServer::serve(int fd) {
  static const std::string block(65536, 'x');
  std::string line;
  char c;
  while (::read(fd, &c, 1) == 1) {
    if (c != '\n') {
      line += c;
      continue;
    }
    std::uint64_t left = std::stoull(line);
    line.clear();
    while (left > 0) {
      // A request for 100000 goes out as 65536 and then 34464 bytes if the socket takes them
      // whole. MSG_NOSIGNAL turns a cut connection into an error return instead of a SIGPIPE that
      // would end the test program.
      const ssize_t put = ::send(fd, block.data(), std::min<std::uint64_t>(left, block.size()), MSG_NOSIGNAL);
      if (put <= 0) return;
      left -= static_cast<std::uint64_t>(put);
    }
  }
}

ByteClient::ByteClient(std::uint16_t port) {
  fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const timeval patience{30, 0};  // a proxy that hangs fails the test instead of blocking it
  setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
  const sockaddr_in address = loopback(port);
  if (connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    close(fd_);
    fd_ = -1;
  }
}

ByteClient::~ByteClient() {
  if (fd_ >= 0) close(fd_);
}

std::uint64_t ByteClient::fetch(std::uint64_t bytes) {
  const std::string request = std::to_string(bytes) + "\n";
  if (::send(fd_, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) return 0;
  std::uint64_t received = 0;
  char buffer[65536];
  while (received < bytes) {
    const ssize_t got = ::read(fd_, buffer, sizeof buffer);
    // A close, a reset or the receive timeout ends the loop, and the partial count is returned.
    if (got <= 0) break;
    received += static_cast<std::uint64_t>(got);
  }
  return received;
}

}  // namespace shaper_test
