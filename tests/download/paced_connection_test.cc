// A paced transfer hands its connection back to the pool as it came: whatever the answer,
// every socket the tool keeps has the system's receive low-water mark of one byte again,
// so the next request on it never waits for bytes that do not come.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "download/curl_share.h"
#include "download/libcurl_tool.h"
#include "download_test_timings.h"
#include "platform/positioned_file.h"
#include "support/loopback_socket.h"
#include "support/temp_dir.h"

namespace download_test {
namespace {

constexpr std::int64_t kLength = 4 * kMiB;
// The server sends no more than this of a range, as some servers cap theirs.
constexpr std::int64_t kCappedRange = 2 * kMiB + 128 * 1024;

char byteAt(std::int64_t offset) { return static_cast<char>(offset % 251); }

std::string bytes(std::int64_t from, std::int64_t count) {
  std::string text(static_cast<std::size_t>(count), '\0');
  for (std::int64_t i = 0; i < count; ++i) text[static_cast<std::size_t>(i)] = byteAt(from + i);
  return text;
}

// Keeps one connection alive and answers each range with at most kCappedRange bytes: the
// first 2 MiB paced over about 160 ms (the client's mark climbs to its ceiling of 128 KiB),
// then a short pause and the last 128 KiB at once: a client that still waits for a full
// mark reads the answer's end in one go and keeps that mark on the connection.
class CappingServer {
 public:
  CappingServer() {
    listener_ = testing_support::boundLoopbackSocket(&port_, 4);
    thread_ = std::thread([this] { serve(); });
  }
  ~CappingServer() {
    ::shutdown(listener_, SHUT_RDWR);
    {
      std::lock_guard lock(mutex_);
      if (client_ >= 0) ::shutdown(client_, SHUT_RDWR);
    }
    thread_.join();
    ::close(listener_);
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/setup.exe"; }
  int connections() const { return connections_; }

 private:
  void serve() {
    for (;;) {
      const int client = ::accept(listener_, nullptr, nullptr);
      if (client < 0) return;
      ++connections_;
      {
        std::lock_guard lock(mutex_);
        client_ = client;
      }
      answerAll(client);
      std::lock_guard lock(mutex_);
      client_ = -1;
      ::close(client);
    }
  }

  void answerAll(int client) {
    std::string received;
    char buffer[4096];
    for (;;) {
      const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
      if (got <= 0) return;
      received.append(buffer, static_cast<std::size_t>(got));
      if (received.find("\r\n\r\n") == std::string::npos) continue;
      long first = 0;
      long last = 0;
      const std::size_t at = received.find("Range: bytes=");
      if (at == std::string::npos || std::sscanf(received.c_str() + at, "Range: bytes=%ld-%ld", &first, &last) != 2) {
        return;
      }
      received.clear();
      const std::int64_t count = std::min<std::int64_t>(last - first + 1, kCappedRange);
      const std::string head = "HTTP/1.1 206 Partial Content\r\nContent-Length: " + std::to_string(count) +
                               "\r\nContent-Range: bytes " + std::to_string(first) + "-" +
                               std::to_string(first + count - 1) + "/" + std::to_string(kLength) + "\r\n\r\n";
      if (!testing_support::sendAll(client, head)) return;
      const std::string body = bytes(first, count);
      constexpr std::size_t kPiece = 64 * 1024;
      std::size_t sent = 0;
      for (; sent + kPiece <= body.size() && sent < 2 * kMiB; sent += kPiece) {
        if (!testing_support::sendAll(client, body.substr(sent, kPiece))) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      if (!testing_support::sendAll(client, body.substr(sent))) return;
    }
  }

  int listener_ = -1;
  int port_ = 0;
  std::mutex mutex_;
  int client_ = -1;
  std::atomic<int> connections_{0};
  std::thread thread_;
};

// The receive low-water marks of this process's sockets other than one byte.
std::vector<int> marksAboveOneByte() {
  std::vector<int> marks;
  DIR* fds = ::opendir("/proc/self/fd");
  while (const dirent* entry = fds != nullptr ? ::readdir(fds) : nullptr) {
    if (entry->d_name[0] == '.') continue;
    int mark = 0;
    socklen_t size = sizeof mark;
    if (::getsockopt(std::stoi(entry->d_name), SOL_SOCKET, SO_RCVLOWAT, &mark, &size) == 0 && mark != 1) {
      marks.push_back(mark);
    }
  }
  if (fds != nullptr) ::closedir(fds);
  return marks;
}

TEST(PacedConnection, AnAnswerShorterThanTheRangeLeavesItsConnectionAtOneByte) {
  testing_support::TempDir dir;
  platform::PositionedFile file;
  ASSERT_TRUE(file.openForUpdate((dir / "out.bin").string()));
  std::mutex mutex;
  DownloadTask task;
  task.TaskId = 1;
  task.StartPos = 0;
  task.EndPos = kLength - 1;
  task.DownloadedPos = 0;
  task.ContentLength = kLength;
  TransferTarget target{&task, &file, &mutex};
  CappingServer server;
  CurlShare share;  // the workers' pool of connections
  CLibcurlTool tool(&share, testTimings());

  ASSERT_EQ(tool.httpDownloadContent(server.url(), 0, kLength - 1, kLength, &target), CURLE_OK);
  EXPECT_EQ(task.DownloadedPos, kCappedRange);
  EXPECT_EQ(marksAboveOneByte(), std::vector<int>()) << "the pooled connection keeps a mark";

  // The next range goes over the same connection and gets all it asked for.
  ASSERT_EQ(tool.httpDownloadContent(server.url(), kCappedRange, kCappedRange + 999, kLength, &target), CURLE_OK);
  EXPECT_EQ(task.DownloadedPos, kCappedRange + 1000);
  EXPECT_EQ(server.connections(), 1);
  EXPECT_EQ(marksAboveOneByte(), std::vector<int>());
  file.close();
  EXPECT_EQ(testing_support::readFile(dir / "out.bin"), bytes(0, kCappedRange + 1000));
}

}  // namespace
}  // namespace download_test
