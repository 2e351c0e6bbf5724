/*
 * Binds a loopback listener on a port the system picks, then runs one thread that accepts a
 * connection, reads the request head, records it and sends back what the script returns for it.
 * The destructor wakes that thread through a pipe and joins it. The recorded heads are shared with
 * the test's thread under mutex_.
 */
#include "support/scripted_http_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "support/loopback_socket.h"

namespace testing_support {
namespace {

// Limits each wait for more bytes, not the whole head; a client silent this long gets no answer
// and its head is not recorded.
constexpr int kReadWaitMs = 3000;

}  // namespace

ScriptedHttpServer::ScriptedHttpServer(Script script) : script_(std::move(script)) {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  // The port in address is still 0, which asks for a free one; getsockname then fills in the port
  // chosen.
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      ::listen(listener_, 16) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0 ||
      ::pipe2(stopPipe_, O_CLOEXEC) != 0) {
    return;
  }
  port_ = ntohs(address.sin_port);
  thread_ = std::thread(&ScriptedHttpServer::serve, this);
}

ScriptedHttpServer::~ScriptedHttpServer() {
  if (stopPipe_[1] >= 0) (void)::write(stopPipe_[1], "x", 1);
  // Joined before the descriptors are closed, as the thread still polls them.
  if (thread_.joinable()) thread_.join();
  for (int fd : {listener_, stopPipe_[0], stopPipe_[1]}) {
    if (fd >= 0) ::close(fd);
  }
}

std::string ScriptedHttpServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<std::string> ScriptedHttpServer::heads() const {
  std::lock_guard lock(mutex_);
  return heads_;
}

void ScriptedHttpServer::serve() {
  for (;;) {
    pollfd waits[2] = {{listener_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
    if (::poll(waits, 2, -1) < 0) continue;
    if (waits[1].revents != 0) return;
    const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    ++connections_;
    answer(connection);
    ::close(connection);
  }
}

void ScriptedHttpServer::answer(int connection) {
  std::string head;
  char buffer[4096];
  while (head.find("\r\n\r\n") == std::string::npos) {
    pollfd wait{connection, POLLIN, 0};
    if (::poll(&wait, 1, kReadWaitMs) <= 0) return;
    const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
    if (got <= 0) return;
    head.append(buffer, static_cast<std::size_t>(got));
  }
  // Bytes that arrived after the blank line, such as the start of a body, are dropped.
  head.resize(head.find("\r\n\r\n") + 4);
  {
    std::lock_guard lock(mutex_);
    heads_.push_back(head);
  }
  // The script runs after the lock is released, so it may call heads() itself.
  sendAll(connection, script_(head));
  ::shutdown(connection, SHUT_WR);
}

}  // namespace testing_support
