// The shaping proxy in front of a small server of the test's own: its delay, rates and cuts
// hold, measured generously (a loaded machine only makes things slower, so the lower bounds
// are firm and the upper ones wide), and it stays on loopback.
#include "shaper/shaping_proxy.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include "byte_server.h"
#include "shaper/command_line.h"

extern char** environ;

namespace shaper_test {
namespace {

using namespace std::chrono_literals;
using shaper::ShaperOptions;
using shaper::ShapingProxy;
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// At least the physical time (less a hair of rounding), and not hopelessly more.
void expectTook(Clock::time_point start, double physical) {
  const double seconds = secondsSince(start);
  EXPECT_GE(seconds, physical * 0.995);
  // For a physical time of 0.4 seconds the accepted range is 0.398 up to 3.2 seconds.
  EXPECT_LT(seconds, physical * 3 + 2);
}

// A proxy in front of the server, running on a thread of its own until the object goes.
class RunningProxy {
 public:
  // The endpoints in the options are overwritten, so tests set just the shaping. The checks are
  // EXPECT because ASSERT returns a value-less result, which a constructor does not allow.
  RunningProxy(std::uint16_t targetPort, ShaperOptions options) {
    std::string error;
    EXPECT_EQ(shaper::parseLoopbackEndpoint("127.0.0.1:0", options.listen, &error), 0);
    EXPECT_EQ(shaper::parseLoopbackEndpoint("127.0.0.1:" + std::to_string(targetPort), options.target, &error), 0);
    // Opened before the thread starts, so port() is valid and clients can connect as soon as the
    // constructor returns.
    EXPECT_EQ(proxy_.open(options, &error), 0) << error;
    thread_ = std::thread([this] { proxy_.run(); });
  }
  ~RunningProxy() {
    // Must come before the join, which otherwise waits for a run() that nothing has told to end.
    proxy_.stop();
    thread_.join();
  }
  std::uint16_t port() const { return proxy_.listening().port(); }
  ShapingProxy& proxy() { return proxy_; }

 private:
  ShapingProxy proxy_;
  std::thread thread_;
};

TEST(ShapingProxy, DelaysEachDirectionByHalfTheRoundTripAndTheHandshakeByOne) {
  ByteServer server;
  ShaperOptions options;
  options.roundTrip = 200ms;
  RunningProxy proxy(server.port(), options);
  ByteClient client(proxy.port());
  ASSERT_TRUE(client.connected());

  // The clock starts after connect() has succeeded, so the handshake's delay has to show up in the
  // first answer.
  const auto start = Clock::now();
  ASSERT_EQ(client.fetch(1), 1u);
  // 200 ms for the handshake, 100 ms for the request and 100 ms for the answer.
  expectTook(start, 0.4);  // handshake, request, answer

  const auto again = Clock::now();
  ASSERT_EQ(client.fetch(1), 1u);
  expectTook(again, 0.2);  // request and answer on a warm connection
}

TEST(ShapingProxy, HoldsOneConnectionToItsRate) {
  ByteServer server;
  ShaperOptions options;
  options.connectionRate = 4e6;
  RunningProxy proxy(server.port(), options);
  ByteClient client(proxy.port());

  const auto start = Clock::now();
  ASSERT_EQ(client.fetch(4000000), 4000000u);
  // 4000000 bytes at 4e6 bytes per second take one second.
  expectTook(start, 1.0);
}

TEST(ShapingProxy, SharesTheCommonRateAmongConnections) {
  ByteServer server;
  ShaperOptions options;
  options.sharedRate = 4e6;
  options.connectionRate = 20e6;  // never the bottleneck
  RunningProxy proxy(server.port(), options);
  ByteClient first(proxy.port());
  ByteClient second(proxy.port());

  const auto start = Clock::now();
  std::uint64_t firstGot = 0;
  // Fetches on a second thread so that both connections compete for the rate. The join below makes
  // firstGot readable without a lock.
  std::thread other([&] { firstGot = first.fetch(2000000); });
  const std::uint64_t secondGot = second.fetch(2000000);
  other.join();
  EXPECT_EQ(firstGot + secondGot, 4000000u);
  // Together 4000000 bytes at the shared 4e6 take one second. Were the rate granted to each
  // connection separately, both would finish in about half a second and miss the lower bound.
  expectTook(start, 1.0);
}

TEST(ShapingProxy, CutsConnectionsAtCountsItsSeedRepeats) {
  ByteServer server;
  ShaperOptions options;
  options.cutMean = 262144;
  options.seed = 7;
  std::vector<std::uint64_t> received[2];
  // Each run builds a new proxy with the same seed and opens its connections one after another, so
  // the cuts fall to them in the same order.
  for (auto& run : received) {
    RunningProxy proxy(server.port(), options);
    for (int i = 0; i < 3; ++i) {
      ByteClient client(proxy.port());
      // Asks for far more than the largest allowed cut, so a full answer would fail the range
      // check below.
      run.push_back(client.fetch(4000000));
    }
    // The loop counts the cut after the client saw the reset: wait for it.
    for (int i = 0; i < 100 && proxy.proxy().counts().cuts < 3; ++i) std::this_thread::sleep_for(20ms);
    EXPECT_EQ(proxy.proxy().counts().cuts, 3u);
  }
  for (std::uint64_t got : received[0]) {
    // The bounds are half the mean and one and a half times the mean: 262144 / 2 = 131072 and
    // 262144 * 1.5 = 393216.
    EXPECT_GE(got, 131072u);
    EXPECT_LE(got, 393216u);
  }
  EXPECT_EQ(received[0], received[1]);
}

TEST(ShapingProxy, EndsWhenItsLifetimeIsOver) {
  ByteServer server;
  ShaperOptions options;
  ASSERT_EQ(shaper::parseLoopbackEndpoint("127.0.0.1:0", options.listen, nullptr), 0);
  ASSERT_EQ(shaper::parseLoopbackEndpoint("127.0.0.1:" + std::to_string(server.port()), options.target, nullptr), 0);
  options.lifetime = 300ms;
  ShapingProxy proxy;
  ASSERT_EQ(proxy.open(options, nullptr), 0);
  const auto start = Clock::now();
  // Runs on the test's own thread and nobody calls stop(), so the lifetime is what has to end it.
  EXPECT_EQ(proxy.run(), 0);
  expectTook(start, 0.3);
}

TEST(LoopbackEndpoint, AcceptsOnlyThisMachine) {
  const struct {
    const char* text;
    bool accepted;
  } cases[] = {
      {"127.0.0.1:8080", true},   {"127.3.2.1:0", true},      {"[::1]:443", true},
      {"localhost:80", true},     {"0.0.0.0:8080", false},    {"10.0.0.1:80", false},
      {"[::]:80", false},         {"8.8.8.8:53", false},      {"example.com:80", false},
      {"[::ffff:10.1.1.1]:80", false}, {"127.0.0.1", false},  {"127.0.0.1:70000", false},
      {"127.0.0.1:", false},      {"[::1]80", false},
  };
  for (const auto& c : cases) {
    shaper::LoopbackEndpoint endpoint;
    std::string error;
    EXPECT_EQ(shaper::parseLoopbackEndpoint(c.text, endpoint, &error) == 0, c.accepted) << c.text << ": " << error;
  }
}

TEST(ShapingProxy, RefusesToListenOrForwardElsewhere) {
  ShaperOptions options;
  ASSERT_EQ(shaper::parseLoopbackEndpoint("127.0.0.1:0", options.listen, nullptr), 0);
  ASSERT_EQ(shaper::parseLoopbackEndpoint("127.0.0.1:9", options.target, nullptr), 0);
  // Filled in directly, past the parser: open() checks again.
  ShaperOptions wideListener = options;
  reinterpret_cast<sockaddr_in&>(wideListener.listen.address).sin_addr.s_addr = INADDR_ANY;
  ShaperOptions farTarget = options;
  reinterpret_cast<sockaddr_in&>(farTarget.target.address).sin_addr.s_addr = htonl(0x0A000001);
  for (const ShaperOptions* refused : {&wideListener, &farTarget}) {
    ShapingProxy proxy;
    std::string error;
    EXPECT_EQ(proxy.open(*refused, &error), -1);
    // The message must name the loopback rule, so a failure for some other reason does not pass as
    // a refusal.
    EXPECT_NE(error.find("loopback"), std::string::npos) << error;
  }
}

// Returns the program's exit code, or -1 if it could not be started or was ended by a signal. It
// waits without a limit, so the arguments must make the program end by itself.
int runShaper(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), SHAPER_PROGRAM);
  std::vector<char*> argv;
  // Taken after the insert above, which may move the strings; the pointers stay valid as long as
  // arguments is left alone.
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, SHAPER_PROGRAM, nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ShaperProgram, RefusesBadCommandLinesAndEndsOnItsOwn) {
  EXPECT_EQ(runShaper({"--to", "192.168.1.1:80"}), 2);
  EXPECT_EQ(runShaper({"--to", "127.0.0.1:80", "--listen", "0.0.0.0:0"}), 2);
  EXPECT_EQ(runShaper({"--to", "127.0.0.1:80", "--rate", "fast"}), 2);
  EXPECT_EQ(runShaper({"--rate", "1M"}), 2);
  // The one valid command line: its lifetime of 0.2 seconds lets waitpid return, and the exit code
  // is 0 instead of 2.
  EXPECT_EQ(runShaper({"--to", "127.0.0.1:80", "--lifetime", "0.2", "--rtt-ms", "30", "--rate", "1Mi"}), 0);
}

TEST(ByteCount, ReadsDecimalAndBinaryUnits) {
  // A plain suffix counts in powers of 1000 and one with an i in powers of 1024, so 10Mi is
  // 10485760. These values are exact in a double, which makes comparing with EXPECT_EQ sound.
  EXPECT_EQ(shaper::parseByteCount("12.5M"), 12.5e6);
  EXPECT_EQ(shaper::parseByteCount("10Mi"), 10.0 * 1048576);
  EXPECT_EQ(shaper::parseByteCount("512k"), 512e3);
  EXPECT_EQ(shaper::parseByteCount("1Gi"), 1073741824.0);
  EXPECT_EQ(shaper::parseByteCount("100"), 100.0);
  // Refusal is an empty result, here for a negative count, a unit without a number, an unknown
  // unit and empty text.
  EXPECT_FALSE(shaper::parseByteCount("-1"));
  EXPECT_FALSE(shaper::parseByteCount("M"));
  EXPECT_FALSE(shaper::parseByteCount("3Ti"));
  EXPECT_FALSE(shaper::parseByteCount(""));
}

}  // namespace
}  // namespace shaper_test
