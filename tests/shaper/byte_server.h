// A tiny server behind the proxy under test: each line "N\n" a client sends is answered
// with N bytes, on the same connection, as fast as the socket takes them. One thread per
// connection; stops with the object.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace shaper_test {

class ByteServer {
 public:
  ByteServer();
  ~ByteServer();
  ByteServer(const ByteServer&) = delete;
  ByteServer& operator=(const ByteServer&) = delete;

  std::uint16_t port() const { return port_; }

 private:
  void acceptLoop();
  static void serve(int fd);

  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;
  std::mutex mutex_;
  std::vector<int> clients_;
  std::vector<std::thread> workers_;
};

// A client connection: asks for N bytes and reads them.
class ByteClient {
 public:
  explicit ByteClient(std::uint16_t port);
  ~ByteClient();
  ByteClient(const ByteClient&) = delete;
  ByteClient& operator=(const ByteClient&) = delete;

  bool connected() const { return fd_ >= 0; }
  // Bytes received before all N arrived or the connection ended (reset or closed).
  std::uint64_t fetch(std::uint64_t bytes);

 private:
  int fd_ = -1;
};

}  // namespace shaper_test
