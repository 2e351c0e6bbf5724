// The update document's fetch against servers that misbehave: one that accepts and never
// answers, one whose answer never ends. Both end in bounded time with an error, so the run
// falls back to the packed configure.xml.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "download/libcurl_tool.h"
#include "support/loopback_socket.h"

namespace {

// A loopback listener whose every connection is handed to `serve` on its own thread.
class TinyServer {
 public:
  explicit TinyServer(void (*serve)(int client)) : serve_(serve) {
    listener_ = testing_support::boundLoopbackSocket(&port_, 4);
    thread_ = std::thread([this] {
      const int client = ::accept(listener_, nullptr, nullptr);
      if (client < 0) return;
      serve_(client);
      ::close(client);
    });
  }
  ~TinyServer() {
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    thread_.join();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/update"; }

 private:
  void (*serve_)(int);
  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
};

void neverAnswer(int client) {
  char buffer[4096];
  while (::recv(client, buffer, sizeof buffer, 0) > 0) {
  }
}

void endlessAnswer(int client) {
  char buffer[4096];
  if (::recv(client, buffer, sizeof buffer, 0) <= 0) return;
  const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\n\r\n<Downloader>";
  if (::send(client, head.data(), head.size(), MSG_NOSIGNAL) < 0) return;
  const std::string chunk(64 * 1024, 'x');
  for (int sent = 0; sent < 2048; ++sent) {  // 128 MiB at most
    if (::send(client, chunk.data(), chunk.size(), MSG_NOSIGNAL) < 0) return;
  }
}

TEST(TextFetchLimits, SilentOrEndlessServerFailsInBoundedTimeAndSize) {
  DownloadTimings timings;
  timings.pageTimeout = std::chrono::milliseconds(800);
  timings.connectTimeout = std::chrono::milliseconds(800);
  const struct {
    const char* what;
    void (*serve)(int);
  } cases[] = {{"never answers", neverAnswer}, {"answer never ends", endlessAnswer}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TinyServer server(c.serve);
    CLibcurlTool tool(nullptr, timings);
    std::string text;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_NE(tool.getUrlContent(server.url(), text, false), CURLE_OK);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
    EXPECT_LE(text.size(), 4u * 1024 * 1024);
  }
}

// A warm-up HEAD that is never answered ends as soon as the download stops, not at libcurl's
// next progress call up to a second later, which every finished download would wait for.
TEST(TextFetchLimits, AWarmUpNeverAnsweredEndsWhenTheDownloadStops) {
  TinyServer server(neverAnswer);
  DownloadTimings timings;
  timings.connectTimeout = std::chrono::seconds(20);
  CLibcurlTool tool(nullptr, timings);
  std::atomic<bool> abort{false};
  constexpr auto kStopAfter = std::chrono::milliseconds(300);
  std::thread stopper([&abort, kStopAfter] {
    std::this_thread::sleep_for(kStopAfter);
    abort = true;
  });
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(tool.warmConnection(server.url(), &abort), CURLE_ABORTED_BY_CALLBACK);
  const auto took = std::chrono::steady_clock::now() - started;
  stopper.join();
  EXPECT_LT(took, kStopAfter + std::chrono::milliseconds(500));
}

}  // namespace
