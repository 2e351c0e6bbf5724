/*
 * Accepts loopback connections and gives each a thread that reads the CONNECT head, connects to
 * the mapped port and copies bytes both ways until one side ends. The accepting thread and the
 * tunnels share the socket and target lists under one mutex. Stopping has a fixed order: end
 * accepting, shut the sockets down to wake blocked tunnels, join them, and only then close the
 * descriptors.
 */
#include "support/connect_proxy.h"

#include <poll.h>

#include <cstdlib>

#include "support/loopback_socket.h"

namespace testing_support {
namespace {

using testing_support::boundLoopbackSocket;
using testing_support::connectToLoopback;

bool sendAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
    if (sent <= 0) return false;
    data += sent;
    size -= static_cast<std::size_t>(sent);
  }
  return true;
}

// Copies both ways until either side ends.
void relay(int a, int b) {
  char buffer[16384];
  pollfd fds[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
  for (;;) {
    if (::poll(fds, 2, -1) <= 0) return;
    for (int k = 0; k < 2; ++k) {
      // A hang-up or error also sets revents; recv then reports it and ends the relay, where
      // testing POLLIN alone would spin.
      if (fds[k].revents == 0) continue;
      const ssize_t got = ::recv(fds[k].fd, buffer, sizeof buffer, 0);
      if (got <= 0 || !sendAll(fds[1 - k].fd, buffer, static_cast<std::size_t>(got))) return;
    }
  }
}

}  // namespace

ConnectProxy::ConnectProxy(int fromPort, int toPort) : fromPort_(fromPort), toPort_(toPort) {
  listener_ = boundLoopbackSocket(&port_, 16);
  acceptor_ = std::thread([this] { acceptLoop(); });
}

ConnectProxy::~ConnectProxy() {
  stopping_ = true;
  ::shutdown(listener_, SHUT_RDWR);
  acceptor_.join();
  ::close(listener_);
  {
    std::lock_guard lock(mutex_);
    for (const int fd : open_) ::shutdown(fd, SHUT_RDWR);
  }
  // Joined without the mutex, since a tunnel may still need it to finish. The acceptor has already
  // been joined, so the list can no longer grow.
  for (auto& thread : threads_) thread.join();
  for (const int fd : open_) ::close(fd);
}

std::vector<std::string> ConnectProxy::targets() const {
  std::lock_guard lock(mutex_);
  return targets_;
}

void ConnectProxy::acceptLoop() {
  while (!stopping_) {
    const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) return;
    std::lock_guard lock(mutex_);
    open_.push_back(client);
    threads_.emplace_back([this, client] { tunnel(client); });
  }
}

void ConnectProxy::tunnel(int client) {
  std::string head;
  char c = 0;
  // Reading one byte at a time leaves whatever follows the blank line in the socket for relay to
  // pass on.
  while (head.find("\r\n\r\n") == std::string::npos && head.size() < 8192 && ::recv(client, &c, 1, 0) == 1) {
    head.push_back(c);
  }
  const std::string line = head.substr(0, head.find("\r\n"));
  int upstream = -1;
  if (line.rfind("CONNECT ", 0) == 0) {
    const std::string target = line.substr(8, line.find(' ', 8) - 8);
    {
      std::lock_guard lock(mutex_);
      targets_.push_back(target);
    }
    // For "CONNECT example.test:443 HTTP/1.1" the target is "example.test:443" and the port 443.
    // The host is only recorded, as the connection goes to loopback whatever it names.
    const int asked = std::atoi(target.substr(target.rfind(':') + 1).c_str());
    upstream = connectToLoopback(asked == fromPort_ ? toPort_ : asked);
  }
  if (upstream < 0) {
    const std::string refused = "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    sendAll(client, refused.data(), refused.size());
  } else {
    const std::string established = "HTTP/1.1 200 Connection established\r\n\r\n";
    {
      // Listed before relaying starts, so that the destructor can reach this socket too.
      std::lock_guard lock(mutex_);
      open_.push_back(upstream);
    }
    if (sendAll(client, established.data(), established.size())) relay(client, upstream);
    ::shutdown(upstream, SHUT_RDWR);
  }
  // Closed when the proxy goes, so that a stop never shuts down a number reused meanwhile.
  ::shutdown(client, SHUT_RDWR);
}

RefusingPort::RefusingPort() { fd_ = boundLoopbackSocket(&port_, 0); }

RefusingPort::~RefusingPort() { ::close(fd_); }

}  // namespace testing_support
