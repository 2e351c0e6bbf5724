// A paced transfer against servers of the test's own: whatever the answer, every socket the
// tool keeps has the system's receive low-water mark of one byte again, so the next request
// on it never waits for bytes that do not come; bytes that slow down are read as they come.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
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

// Sends a body as a server would; false when the connection failed.
using BodySender = std::function<bool(int client, const std::string& body)>;

// 2 MiB paced over about 160 ms, so that the client's mark climbs to its ceiling of 128 KiB.
bool sendFastStart(int client, const std::string& body, std::size_t& sent) {
  constexpr std::size_t kPiece = 64 * 1024;
  for (; sent + kPiece <= body.size() && sent < 2 * kMiB; sent += kPiece) {
    if (!testing_support::sendAll(client, body.substr(sent, kPiece))) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// The fast start, a short pause and the last 128 KiB at once: a client that still waits
// for a full mark reads the answer's end in one go and keeps that mark on the connection.
bool sendFastThenBurst(int client, const std::string& body) {
  std::size_t sent = 0;
  if (!sendFastStart(client, body, sent)) return false;
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return testing_support::sendAll(client, body.substr(sent));
}

// Keeps one connection alive and answers each range with at most `cap` bytes.
class PacingServer {
 public:
  PacingServer(std::int64_t cap, BodySender send) : cap_(cap), send_(std::move(send)) {
    listener_ = testing_support::boundLoopbackSocket(&port_, 4);
    thread_ = std::thread([this] { serve(); });
  }
  ~PacingServer() {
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
    std::string pending;
    for (std::string request; !(request = testing_support::receiveRequestHead(client, pending)).empty();) {
      long first = 0;
      long last = 0;
      const std::size_t at = request.find("Range: bytes=");
      if (at == std::string::npos || std::sscanf(request.c_str() + at, "Range: bytes=%ld-%ld", &first, &last) != 2) {
        return;
      }
      const std::int64_t count = std::min<std::int64_t>(last - first + 1, cap_);
      const std::string head = "HTTP/1.1 206 Partial Content\r\nContent-Length: " + std::to_string(count) +
                               "\r\nContent-Range: bytes " + std::to_string(first) + "-" +
                               std::to_string(first + count - 1) + "/" + std::to_string(kLength) + "\r\n\r\n";
      if (!testing_support::sendAll(client, head) || !send_(client, bytes(first, count))) return;
    }
  }

  std::int64_t cap_;
  BodySender send_;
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

// One worker's tool on the workers' pool of connections, writing a file as long as kLength.
class PacedConnection : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(file_.openForUpdate((dir_ / "out.bin").string())); }

  CURLcode transfer(const PacingServer& server, std::int64_t from, std::int64_t to, CLibcurlTool* tool = nullptr) {
    task_.TaskId = 1;
    task_.StartPos = from;
    task_.EndPos = kLength - 1;
    task_.DownloadedPos = from;
    task_.ContentLength = kLength;
    TransferTarget target{&task_, &file_, &mutex_};
    return (tool != nullptr ? *tool : tool_).httpDownloadContent(server.url(), from, to, kLength, &target);
  }
  std::string written() {
    file_.close();
    return testing_support::readFile(dir_ / "out.bin");
  }

  testing_support::TempDir dir_;
  platform::PositionedFile file_;
  std::mutex mutex_;
  DownloadTask task_;
  CurlShare share_;
  CLibcurlTool tool_{&share_, testTimings()};
};

TEST_F(PacedConnection, AnAnswerShorterThanTheRangeLeavesItsConnectionAtOneByte) {
  PacingServer server(kCappedRange, &sendFastThenBurst);
  ASSERT_EQ(transfer(server, 0, kLength - 1), CURLE_OK);
  EXPECT_EQ(task_.DownloadedPos, kCappedRange);
  EXPECT_EQ(marksAboveOneByte(), std::vector<int>()) << "the pooled connection keeps a mark";

  // The next range goes over the same connection and gets all it asked for.
  ASSERT_EQ(transfer(server, kCappedRange, kCappedRange + 999), CURLE_OK);
  EXPECT_EQ(task_.DownloadedPos, kCappedRange + 1000);
  EXPECT_EQ(server.connections(), 1);
  EXPECT_EQ(marksAboveOneByte(), std::vector<int>());
  EXPECT_EQ(written(), bytes(0, kCappedRange + 1000));
}

TEST_F(PacedConnection, AToolWithoutASharedCacheKeepsItsConnectionFromOneRangeToTheNext) {
  PacingServer server(kLength, &sendFastThenBurst);
  CLibcurlTool alone(nullptr, testTimings());
  ASSERT_EQ(transfer(server, 0, kMiB - 1, &alone), CURLE_OK);
  ASSERT_EQ(transfer(server, kMiB, kLength - 1, &alone), CURLE_OK);
  EXPECT_EQ(server.connections(), 1);
  EXPECT_EQ(written(), bytes(0, kLength));
}

TEST_F(PacedConnection, BytesThatSlowToATrickleOrPauseReachTheFileWithoutWaitingForAMark) {
  // Fast, then 2 KB/s for 1.5 s, then silent for 3.5 s (below the silence limit), then the rest.
  std::atomic<std::int64_t> sentBeforePause{0};
  std::atomic<bool> paused{false};
  PacingServer server(kLength, [&](int client, const std::string& body) {
    std::size_t sent = 0;
    if (!sendFastStart(client, body, sent)) return false;
    for (int i = 0; i < 15; ++i, sent += 200) {
      if (!testing_support::sendAll(client, body.substr(sent, 200))) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    sentBeforePause = static_cast<std::int64_t>(sent);
    paused = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(3500));
    return sendFastStart(client, body, sent) && testing_support::sendAll(client, body.substr(sent));
  });
  std::int64_t seenInPause = -1;
  std::thread watcher([&] {
    while (!paused) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // libcurl's progress call comes within a second and writes what was held; a second one
    // may be needed when the first only dropped the mark. Half a second more for a busy machine.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    seenInPause = task_.DownloadedPos;
  });
  EXPECT_EQ(transfer(server, 0, kLength - 1), CURLE_OK);
  watcher.join();
  EXPECT_EQ(seenInPause, sentBeforePause) << "bytes of the trickle sat below a mark";
  EXPECT_EQ(task_.DownloadedPos, task_.EndPos);
  EXPECT_EQ(written(), bytes(0, kLength));
}

}  // namespace
}  // namespace download_test
