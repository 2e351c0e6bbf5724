// A tiny HTTP proxy of the tests' own that only tunnels (CONNECT), on loopback. Each tunnel
// goes to 127.0.0.1 and the port the test maps the asked one to, so that URLs can name a
// port nothing listens on: only a request that takes the proxy reaches the server.
// Records every CONNECT target. Any thread; stops and joins its threads when it goes.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

class ConnectProxy {
 public:
  // Tunnels asked for `fromPort` go to `toPort`; other ports as asked.
  ConnectProxy(int fromPort, int toPort);
  ConnectProxy(const ConnectProxy&) = delete;
  ConnectProxy& operator=(const ConnectProxy&) = delete;
  ~ConnectProxy();

  int port() const { return port_; }
  std::vector<std::string> targets() const;  // "host:port" of each CONNECT, in order

 private:
  void acceptLoop();
  void tunnel(int client);

  int fromPort_;
  int toPort_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::vector<std::string> targets_;
  std::vector<int> open_;  // sockets of live tunnels, shut down on stop
  std::vector<std::thread> threads_;
  std::thread acceptor_;
};

// A loopback port that refuses every connection (bound, never listening) while the object lives.
class RefusingPort {
 public:
  RefusingPort();
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;
  ~RefusingPort();
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

}  // namespace testing_support
