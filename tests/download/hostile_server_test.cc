// The length probe against servers and proxies that answer what no good one does: header
// names in other cases or inside longer names, Content-Location, large header blocks,
// absurd lengths, and a proxy that refuses the tunnel.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <list>
#include <mutex>
#include <thread>

#include "download/download_impl.h"
#include "download/download_task_manager.h"
#include "download_stage_fixture.h"
#include "download/curl_share.h"
#include "download/libcurl_tool.h"
#include "support/log_capture.h"
#include "support/loopback_socket.h"
#include "support/scripted_http_server.h"
#include "support/temp_dir.h"
#include "task_info_xml.h"

namespace download_test {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

std::string headAnswer(const std::string& headers) { return "HTTP/1.1 200 OK\r\n" + headers + "\r\n"; }

// Keeps connections alive and lets at most two of them be open at once, like a server that
// limits connections per client: one more is answered 503 and closed.
class TwoConnectionServer {
 public:
  explicit TwoConnectionServer(std::int64_t length) : length_(length) {
    listener_ = testing_support::boundLoopbackSocket(&port_, 16);
    acceptor_ = std::thread([this] {
      for (;;) {
        const int client = ::accept(listener_, nullptr, nullptr);
        if (client < 0) return;
        std::lock_guard lock(mutex_);
        clients_.push_back(client);
        connections_.emplace_back([this, client] { serve(client, ++open_ > 2); });
      }
    });
  }
  ~TwoConnectionServer() {
    ::shutdown(listener_, SHUT_RDWR);
    acceptor_.join();
    std::lock_guard lock(mutex_);
    for (const int client : clients_) ::shutdown(client, SHUT_RDWR);
    for (auto& connection : connections_) connection.join();
    for (const int client : clients_) ::close(client);
    ::close(listener_);
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/setup.exe"; }
  int refused() const { return refused_; }

 private:
  void serve(int client, bool overLimit) {
    std::string pending;
    while (!testing_support::receiveRequestHead(client, pending).empty()) {
      const std::string answer =
          overLimit ? "HTTP/1.1 503 Busy\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"
                    : "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(length_) + "\r\n\r\n";
      if (::send(client, answer.data(), answer.size(), MSG_NOSIGNAL) < 0 || overLimit) break;
    }
    refused_ += overLimit ? 1 : 0;
    --open_;
    ::shutdown(client, SHUT_WR);
  }

  std::int64_t length_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<int> open_{0};
  std::atomic<int> refused_{0};
  std::mutex mutex_;
  std::list<int> clients_;
  std::list<std::thread> connections_;
  std::thread acceptor_;
};

class HostileServer : public DownloadStageTest {
 protected:
  CDownloadTaskManager manager(const std::string& remote) {
    return CDownloadTaskManager(remote, path("out.bin"), path("out.bin.xml"), events_, nullptr, timings_);
  }
};

TEST_F(HostileServer, TheProbeReadsHeadersByTheirWholeNameAndFollowsOnlyRedirects) {
  const std::string big = "X-Padding: " + std::string(6000, 'p') + "\r\n";
  const struct {
    const char* what;
    std::string answer;
    std::int64_t length;
    const char* finalPath;
  } cases[] = {
      {"a lower-case name", headAnswer("content-length: 3000\r\n"), 3000, "/f"},
      {"a longer name first", headAnswer("X-Original-Content-Length: 1\r\nContent-Length: 3000\r\n"), 3000, "/f"},
      {"Content-Location to itself", headAnswer("Content-Location: /f\r\nContent-Length: 3000\r\n"), 3000, "/f"},
      {"Content-Location elsewhere", headAnswer("Content-Location: /other\r\nContent-Length: 3000\r\n"), 3000, "/f"},
      {"a large header block", headAnswer(big + "Content-Length: 3000\r\n"), 3000, "/f"},
  };
  for (const auto& c : cases) {
    testing_support::ScriptedHttpServer server([&](const std::string& head) {
      return head.rfind("HEAD /other", 0) == 0 ? headAnswer("Content-Length: 5000\r\n") : c.answer;
    });
    CDownloadTaskManager tasks = manager(server.url("/f"));
    EXPECT_EQ(tasks.generateDownloadTask(""), EC_SUCCESS) << c.what;
    EXPECT_EQ(tasks.contentLength(), c.length) << c.what;
    EXPECT_EQ(tasks.remotePath(), server.url(c.finalPath)) << c.what;
  }
}

TEST_F(HostileServer, ALengthTheDiskCannotHoldOrBeyondThePublishedSizeMakesNoTask) {
  const struct {
    const char* what;
    const char* length;
    std::int64_t published;
    errorcode result;
  } cases[] = {
      {"2^62 bytes: no download's length, not a full disk", "4611686018427387904", 0, EC_NO_CONTENT_LENGTH},
      {"2^40 bytes", "1099511627776", 0, EC_NOT_ENOUGH_SPACE},
      {"past the published size", "3000", 2999, EC_NO_CONTENT_LENGTH},
      {"the published size", "3000", 3000, EC_SUCCESS},
  };
  for (const auto& c : cases) {
    testing_support::ScriptedHttpServer server(
        [&](const std::string&) { return headAnswer(std::string("Content-Length: ") + c.length + "\r\n"); });
    CDownloadTaskManager tasks = manager(server.url("/f"));
    tasks.setExpectedSize(c.published);
    EXPECT_EQ(tasks.generateDownloadTask(""), c.result) << c.what;
    EXPECT_EQ(tasks.allTasks().size(), c.result == EC_SUCCESS ? 1u : 0u) << c.what;
  }
}

// A ranged answer must say which bytes it carries: a 206, or another success for a later
// range, without Content-Range (here the file from its start, whatever was asked) is never
// written as the range asked for.
TEST_F(HostileServer, AnAnswerThatDoesNotNameItsRangeIsNotWritten) {
  constexpr std::int64_t kLength = 2 * kMiB + 3;
  std::string file(kLength, '\0');
  for (std::int64_t i = 0; i < kLength; ++i) file[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
  for (const std::string status : {"206 Partial Content", "203 Non-Authoritative Information"}) {
    testing_support::ScriptedHttpServer server([&](const std::string& head) {
      if (head.rfind("HEAD ", 0) == 0) return headAnswer("Content-Length: " + std::to_string(kLength) + "\r\n");
      std::int64_t first = 0;
      std::int64_t last = kLength - 1;
      if (const std::size_t range = head.find("Range: bytes="); range != std::string::npos) {
        std::sscanf(head.c_str() + range, "Range: bytes=%ld-%ld", &first, &last);
      }
      const std::int64_t size = std::min(last, kLength - 1) - first + 1;
      return "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(size) + "\r\n\r\n" +
             file.substr(0, static_cast<std::size_t>(size));
    });
    LogCapture log;
    CDownLoadImpl driver(events_, timings_);
    const std::string local = path(status.substr(0, 3) + ".exe");
    EXPECT_NE(driver.SuperDownloadFile(server.url("/setup.exe"), local, ""), 1) << status;
    const std::string refusal = " HeaderCallback error2: a " + status.substr(0, 3) + " answer without Content-Range";
    EXPECT_THAT(log.messages(), Contains(refusal)) << status;
  }
}

// Answers that are not the bytes asked for, each with a line padded to 90 KB: the download
// ends as a failure naming what the server sent, long before the stall limit, and the log
// stays small however long the lines were.
TEST_F(HostileServer, RefusedAnswersEndTheDownloadPromptlyNamingTheirCause) {
  constexpr std::int64_t kLength = 3 * kMiB + 7;
  const std::string padding(90 * 1024, ' ');
  const struct {
    const char* what;
    std::function<std::string(std::int64_t first, std::int64_t last)> answer;
    std::string headAnswer;
    std::string cause;
  } cases[] = {
      {"a shifted start",
       [&](std::int64_t first, std::int64_t last) {
         return "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " + std::to_string(first + 1) + "-" +
                std::to_string(last) + "/" + std::to_string(kLength) + padding + "\r\nContent-Length: " +
                std::to_string(last - first) + "\r\n\r\n" + std::string(static_cast<std::size_t>(last - first), 's');
       },
       "Content-Length: " + std::to_string(kLength) + "\r\n", "an answer for other bytes than those asked"},
      {"a wrong total",
       [&](std::int64_t first, std::int64_t last) {
         return "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " + std::to_string(first) + "-" +
                std::to_string(last) + "/" + std::to_string(kLength + 1) + padding + "\r\nContent-Length: " +
                std::to_string(last - first + 1) + "\r\n\r\n" +
                std::string(static_cast<std::size_t>(last - first + 1), 't');
       },
       "Content-Length: " + std::to_string(kLength) + "\r\n", "an answer for a file of another length"},
      {"a probe whose length lies past 64 KiB of headers",
       [&](std::int64_t, std::int64_t) { return std::string("HTTP/1.1 500 Unused\r\nContent-Length: 0\r\n\r\n"); },
       "X-Padding: " + padding + "\r\nContent-Length: " + std::to_string(kLength) + "\r\n",
       "an answer whose headers pass 64 KiB, so its length was not read"},
  };
  timings_.stallLimit = std::chrono::seconds(60);  // what would end the download if the refusals did not
  for (const auto& c : cases) {
    testing_support::ScriptedHttpServer server([&](const std::string& head) {
      if (head.rfind("HEAD ", 0) == 0) return headAnswer(c.headAnswer);
      std::int64_t first = 0;
      std::int64_t last = kLength - 1;
      if (const std::size_t range = head.find("Range: bytes="); range != std::string::npos) {
        std::sscanf(head.c_str() + range, "Range: bytes=%ld-%ld", &first, &last);
      }
      return c.answer(first, std::min(last, kLength - 1));
    });
    LogCapture log;
    CDownLoadImpl driver(events_, timings_);
    EXPECT_EQ(driver.SuperDownloadFile(server.url("/setup.exe"), path("setup.exe"), ""), -1) << c.what;
    driver.flushRepeatedLines();
    const auto failure = driver.lastTransferFailure();
    ASSERT_TRUE(failure.has_value()) << c.what;
    EXPECT_EQ(describeTransferFailure(*failure), c.cause) << c.what;
    std::size_t logBytes = 0;
    for (const std::string& line : log.messages()) logBytes += line.size() + 1;
    EXPECT_LT(logBytes, 1u << 20) << c.what;
    RecordProperty(std::string("log_bytes ") + c.what, static_cast<int>(logBytes));
    EXPECT_THAT(log.messages(), Contains(HasSubstr(" [Error]: the server sent " + c.cause))) << c.what;
  }
}

TEST_F(HostileServer, AProxyThatRefusesTheTunnelFailsTheProbeAtOnce) {
  const std::string refusal =
      "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"corp\"\r\n"
      "Content-Length: 33\r\n\r\n" + std::string(33, 'e');
  int run = 0;
  for (const std::string& answer : {refusal, "HTTP/1.1 403 Forbidden\r\nContent-Length: 33\r\n\r\n" + std::string(33, 'e')}) {
    testing_support::ScriptedHttpServer proxy([&](const std::string&) { return answer; });
    for (const char* name : {"https_proxy", "HTTPS_PROXY"}) {
      env_.set(name, "http://jdoe:secret@127.0.0.1:" + std::to_string(proxy.port()));
    }
    for (const char* name : {"no_proxy", "NO_PROXY"}) env_.set(name, "");
    LogCapture log;
    CDownLoadImpl driver(events_, timings_);
    const std::string local = path("setup" + std::to_string(++run) + ".exe");
    EXPECT_EQ(driver.SuperDownloadFile("https://download.invalid/setup.exe", local, ""), -1);
    EXPECT_TRUE(driver.proxyRefused());
    // One probe (libcurl's own authentication round included), never the five attempts.
    ASSERT_LE(proxy.heads().size(), 3u) << ::testing::PrintToString(proxy.heads());
    EXPECT_THAT(proxy.heads()[0], HasSubstr("CONNECT download.invalid:443"));
    EXPECT_THAT(log.messages(), Contains(HasSubstr(" [Error]: the proxy refused the connection: ")));
    EXPECT_THAT(log.messages(), Not(Contains(HasSubstr("Get Contentlength = 33"))));
  }
}

// A probe that finds no length (the server fails for a while, the proxy refuses) says
// nothing about the file: what an earlier run wrote and its task-info file stay for the
// next try.
TEST_F(HostileServer, AProbeThatFindsNoLengthKeepsWhatWasDownloaded) {
  const std::int64_t length = 3 * kMiB + 5;
  const struct {
    const char* what;
    std::string answer;
    bool viaProxy;
  } cases[] = {
      {"the server fails", "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\n\r\n", false},
      {"the proxy refuses", "HTTP/1.1 407 Proxy Authentication Required\r\nContent-Length: 0\r\n\r\n", true},
  };
  for (const auto& c : cases) {
    testing_support::ScriptedHttpServer server([&](const std::string&) { return c.answer; });
    const std::string remote = c.viaProxy ? "https://download.invalid/setup.exe" : server.url("/setup.exe");
    if (c.viaProxy) {
      for (const char* name : {"https_proxy", "HTTPS_PROXY"}) env_.set(name, server.url(""));
      for (const char* name : {"no_proxy", "NO_PROXY"}) env_.set(name, "");
    }
    std::vector<SavedTask> tasks = savedLayout(length, TASK_NEW);
    tasks[0] = {tasks[0].start, tasks[0].end, tasks[0].end, TASK_FINISHED, tasks[0].id};
    const std::string saved = taskInfoXml(length, tasks, remote);
    testing_support::writeFile(path("setup.exe"), std::string(static_cast<std::size_t>(length), 'x'));
    testing_support::writeFile(path("setup.exe.xml"), saved);
    LogCapture log;
    CDownLoadImpl driver(events_, timings_);
    EXPECT_NE(driver.SuperDownloadFile(remote, path("setup.exe"), ""), 1) << c.what;
    // The log says what became of them, not that they were dropped.
    EXPECT_THAT(log.messages(), Not(Contains(" taskinfo file error"))) << c.what;
    EXPECT_THAT(log.messages(), Not(Contains(HasSubstr(" The saved segments are not resumed")))) << c.what;
    if (!c.viaProxy) {
      EXPECT_THAT(log.messages(),
                  Contains(" The saved segments and the file are kept for the next try: the server gave no length"));
    }
    EXPECT_EQ(testing_support::readFile(path("setup.exe")).size(), static_cast<std::size_t>(length)) << c.what;
    EXPECT_THAT(testing_support::readFile(path("setup.exe.xml")),
                HasSubstr("<DownloadedPos>" + std::to_string(tasks[0].end) + "</DownloadedPos>"))
        << c.what;
    // A refusing proxy is asked once, not once for each check of the file.
    if (c.viaProxy) {
      EXPECT_EQ(server.heads().size(), 1u);
    }
    EXPECT_EQ(driver.proxyRefused(), c.viaProxy) << c.what;
  }
}

// The workers' connections, opened while the length is probed, may take every connection a
// server allows a client: the probe's own fresh one is then refused, and its retry takes one
// of theirs instead of failing the download.
TEST_F(HostileServer, AProbeCrowdedOutByTheWarmUpsRetriesOnTheirConnections) {
  TwoConnectionServer server(3000);
  CurlShare share;
  CLibcurlTool first(&share, timings_);
  CLibcurlTool second(&share, timings_);
  const std::atomic<bool> running{false};
  ASSERT_EQ(first.warmConnection(server.url(), &running), CURLE_OK);
  ASSERT_EQ(second.warmConnection(server.url(), &running), CURLE_OK);
  timings_.probeRetryPause = std::chrono::milliseconds(1);
  CDownloadTaskManager tasks(server.url(), path("out.bin"), path("out.bin.xml"), events_, &share, timings_);
  EXPECT_EQ(tasks.generateDownloadTask("Download"), EC_SUCCESS);
  EXPECT_EQ(tasks.contentLength(), 3000);
  EXPECT_EQ(server.refused(), 1);
}

}  // namespace
}  // namespace download_test
