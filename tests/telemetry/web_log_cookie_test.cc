// A cookie a redirect sets is not kept for the web-log component's later hits. Linux only: the
// collector that sets it is a POSIX socket server of the test's own.
#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "support/loopback_socket.h"
#include "telemetry/web_log.h"
#include "web_log_stage_test.h"

namespace {

// A plain HTTP collector of the test's own: "/hit" redirects to "/landing" and sets a cookie,
// "/landing" answers as the collector does. Keeps the head of every request.
class CookieSettingCollector {
 public:
  CookieSettingCollector() {
    listener_ = testing_support::boundLoopbackSocket(&port_, 8);
    thread_ = std::thread([this] { serve(); });
  }
  ~CookieSettingCollector() {
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    thread_.join();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/hit"; }
  std::vector<std::string> heads() const {
    std::lock_guard lock(mutex_);
    return heads_;
  }

 private:
  void serve() {
    for (;;) {
      const int client = ::accept(listener_, nullptr, nullptr);
      if (client < 0) return;
      std::string request;
      char buffer[4096];
      ssize_t got = 0;
      while (request.find("\r\n\r\n") == std::string::npos && (got = ::recv(client, buffer, sizeof buffer, 0)) > 0)
        request.append(buffer, static_cast<std::size_t>(got));
      const std::string head = request.substr(0, request.find("\r\n\r\n"));
      {
        std::lock_guard lock(mutex_);
        heads_.push_back(head);
      }
      const std::string answer =
          head.find(" /hit ") != std::string::npos
              ? "HTTP/1.1 302 Found\r\nLocation: /landing\r\nSet-Cookie: tracker=secret; Path=/\r\n"
                "Content-Length: 0\r\nConnection: close\r\n\r\n"
              : "HTTP/1.1 200 OK\r\nContent-Type: image/gif\r\nContent-Length: 6\r\nConnection: close\r\n\r\nGIF89a";
      ::send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
      ::shutdown(client, SHUT_WR);
      while (::recv(client, buffer, sizeof buffer, 0) > 0) {
      }
      ::close(client);
    }
  }

  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::vector<std::string> heads_;
};

class WebLogCookieTest : public WebLogStageTest {};

TEST_F(WebLogCookieTest, CookieSetByARedirectIsNotSentWithLaterHits) {
  CookieSettingCollector collector;
  weblog::WebLogEnvironment environment = webLogEnvironment();
  environment.gaCollectUrl = collector.url();
  weblog::WebLog webLog(environment);
  for (int hit = 0; hit < 2; ++hit) {
    EXPECT_EQ(webLog.ReportGaEvent("UA-1-1", "Downloader", "2.7.11.1", "Download", "1.Launch", "", "&cd1=x"), 0);
  }
  const auto heads = collector.heads();
  ASSERT_EQ(heads.size(), 4u);  // each hit and its redirect
  for (const std::string& head : heads) EXPECT_EQ(head.find("tracker=secret"), std::string::npos) << head;
}

}  // namespace
