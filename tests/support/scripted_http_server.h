// A loopback server of a few lines for answers no well-behaved server gives: the head of
// each request goes to the script, whose raw bytes are sent back before the connection
// closes. One connection at a time, on the server's own thread, which runs the script.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

class ScriptedHttpServer {
 public:
  using Script = std::function<std::string(const std::string& requestHead)>;

  explicit ScriptedHttpServer(Script script);
  ScriptedHttpServer(const ScriptedHttpServer&) = delete;
  ScriptedHttpServer& operator=(const ScriptedHttpServer&) = delete;
  ~ScriptedHttpServer();

  std::uint16_t port() const { return port_; }
  // "http://127.0.0.1:<port>" followed by path.
  std::string url(const std::string& path) const;
  // The heads of the requests received so far, in order.
  std::vector<std::string> heads() const;
  // Connections accepted so far, whatever they sent.
  int connections() const { return connections_; }

 private:
  void serve();
  void answer(int connection);

  Script script_;
  int listener_ = -1;
  int stopPipe_[2] = {-1, -1};
  std::uint16_t port_ = 0;
  mutable std::mutex mutex_;
  std::vector<std::string> heads_;
  std::atomic<int> connections_{0};
  std::thread thread_;
};

}  // namespace testing_support
