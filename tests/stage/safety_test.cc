// Bad input and the limits of the stage: path escapes, malformed and oversized requests,
// idle connections; clear HTTP errors and a stage that keeps serving.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "raw_connection.h"
#include "stage_fixture.h"
#include "support/temp_dir.h"

namespace stage_test {
namespace {

using namespace std::chrono_literals;

// Builds a data folder with a secret beside it: root is top/data and outside is top itself, so one
// .. from root reaches secret.txt. The relative target of link-in is resolved from the folder
// holding the link, which is root.
struct FolderWithOutside {
  FolderWithOutside() {
    std::filesystem::create_directories(root / "products");
    testing_support::writeFile(root / "products/demo.exe", "inside");
    testing_support::writeFile(outside / "secret.txt", "outside");
    std::filesystem::create_symlink(outside / "secret.txt", root / "link-out");
    std::filesystem::create_symlink("products/demo.exe", root / "link-in");
  }

  // root and outside are built from top, so top has to be declared first.
  testing_support::TempDir top;
  std::filesystem::path root = top / "data";
  std::filesystem::path outside = top.path();
};

class SafetyTest : protected FolderWithOutside, public StageTest {
 protected:
  SafetyTest() : StageTest(optionsWith([this](stage::StageOptions& options) { options.dataDir = root; })) {}

  // Goes past libcurl, which by default removes dot segments from a path before sending it. The
  // result of send is not checked; the tests judge the reply alone.
  std::string rawExchange(const std::string& bytes) {
    RawConnection connection(stage_.port("http"));
    EXPECT_TRUE(connection.connected());
    connection.send(bytes);
    return connection.receive(3s);
  }

  void expectStillServing() {
    const HttpResult result = perform(to("http", "/products/demo.exe"));
    EXPECT_EQ(result.status, 200);
    EXPECT_EQ(result.body, "inside");
  }
};

TEST_F(SafetyTest, FilesAreServedOnlyFromTheDataFolder) {
  struct Case {
    const char* path;
    long status;
  };
  const Case cases[] = {
      {"/products/demo.exe", 200},
      {"/link-in", 200},  // a link that stays inside
      {"/link-out", 404},
      {"/../secret.txt", 404},
      {"/products/../../secret.txt", 404},
      {"/%2e%2e/secret.txt", 404},
      {"/products%2f..%2f..%2fsecret.txt", 404},
      {"/products/..%5c..%5csecret.txt", 404},
      {"/products", 404},
      {"/products/demo.exe%00.txt", 404},
      {"//etc/passwd", 404},
  };
  for (const Case& item : cases) {
    std::string response = rawExchange(std::string("GET ") + item.path + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    EXPECT_TRUE(response.starts_with("HTTP/1.1 " + std::to_string(item.status))) << item.path << "\n" << response;
    // The secret's content must be missing too, whatever the status line says.
    EXPECT_EQ(response.find("outside"), std::string::npos) << item.path;
  }
}

TEST_F(SafetyTest, MalformedAndOversizedRequestsGetClearErrors) {
  struct Case {
    const char* name;
    std::string request;
    const char* statusLine;
  };
  // The binary request gives its length of 15 because it contains zero bytes, at the first of
  // which a string built from the literal alone would end.
  const Case cases[] = {
      {"garbage", "GARBAGE\r\n\r\n", "HTTP/1.1 400"},
      {"unknown method", "FETCH /products/demo.exe HTTP/1.1\r\nHost: x\r\n\r\n", "HTTP/1.1 400"},
      {"huge header", "GET / HTTP/1.1\r\nHost: x\r\nX-Big: " + std::string(100000, 'a') + "\r\n\r\n", "HTTP/1.1 400"},
      {"long target", "GET /" + std::string(9000, 'a') + " HTTP/1.1\r\nHost: x\r\n\r\n", "HTTP/1.1 414"},
      {"body too large", "POST /collect HTTP/1.1\r\nHost: x\r\nContent-Length: 17000000\r\n\r\n" + std::string(17000000, 'a'),
       "HTTP/1.1 413"},
      {"binary", std::string("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03\r\n\r\n", 15), "HTTP/1.1 400"},
  };
  for (const Case& item : cases) {
    const std::string response = rawExchange(item.request);
    EXPECT_TRUE(response.starts_with(item.statusLine)) << item.name << ":\n" << response.substr(0, 200);
  }
  expectStillServing();
  // What the library refused is still on the record.
  bool refusalRecorded = false;
  // 414 is the status expected for the long target alone, so one match shows that this refusal was
  // recorded.
  for (const auto& request : stage_.requests()) refusalRecorded |= request.rejectedStatus == 414;
  EXPECT_TRUE(refusalRecorded);
}

// The stage runs in the test's own process, so the kernel's count for this process includes its
// threads. The 8 skips "Threads:", and stoi passes over the blanks before the number; -1 means no
// such line was found.
int threadCount() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("Threads:")) return std::stoi(line.substr(8));
  }
  return -1;
}

TEST_F(SafetyTest, IdleConnectionsDoNotAddThreads) {
  expectStillServing();
  // Counted after a first served request, so that any threads started for it are already in the
  // number.
  const int before = threadCount();
  std::vector<std::unique_ptr<RawConnection>> idle;
  for (int i = 0; i < 60; ++i) idle.push_back(std::make_unique<RawConnection>(stage_.port("http")));
  // Gives the stage time to accept the 60 connections before the threads are counted again.
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(threadCount(), before);
  idle.clear();
  expectStillServing();
}

TEST(StageStartTest, HttpsWithoutCertificateIsRefused) {
  stage::StageOptions options;
  // The constructor takes the path as it is; the missing file shows up in the result of start and
  // in its error text.
  options.tls.certFile = "/nonexistent/server.pem";
  stage::Stage stage(options);
  std::string error;
  EXPECT_EQ(stage.start(&error), stage::kTlsFilesMissing);
  EXPECT_NE(error.find("/nonexistent/server.pem"), std::string::npos) << error;
}

TEST(StageStartTest, TakenPortIsReportedAndRestartKeepsPorts) {
  stage::Stage first;
  ASSERT_EQ(first.start(), stage::kStarted);
  stage::StageOptions options;
  // One listener only, so that the taken port is the one bind that is tried.
  options.listeners.resize(1);
  options.listeners[0].name = "http";
  options.listeners[0].port = first.port("http");
  stage::Stage second(options);
  EXPECT_EQ(second.start(), stage::kBindFailed);

  const std::uint16_t port = first.port("https");
  first.stop();
  HttpRequest request;
  request.url = first.baseUrl("https") + "/csv";
  request.caFile = first.tls().caFile.string();
  // The URL holds the port used before the stop, so this request must fail while the stage is down
  // and succeed unchanged after the restart.
  EXPECT_EQ(perform(request).code, CURLE_COULDNT_CONNECT);
  ASSERT_EQ(first.start(), stage::kStarted);
  EXPECT_EQ(first.port("https"), port);
  EXPECT_EQ(perform(request).status, 200);
}

}  // namespace
}  // namespace stage_test
