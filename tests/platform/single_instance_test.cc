// The single-instance pieces against the real kernel: the present channel over abstract
// local sockets and the flock'ed lock file in the user's runtime folder.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <future>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <utility>
#include <vector>
#include <string>

#include "platform/single_instance.h"
#include "support/scoped_environment.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using testing_support::ScopedEnvironment;
using testing_support::TempDir;

// Unique per test process, so parallel suites never share a name.
std::string className(const std::string& suffix) {
  return "CV_UI_Frame_test" + std::to_string(::getpid()) + "_" + suffix;
}

// The abstract socket address of a class's present channel, for peers written by hand.
struct ChannelAddress {
  explicit ChannelAddress(const std::string& className) {
    const std::string name = platform::presentChannelName(className);
    std::memcpy(un.sun_path + 1, name.data(), name.size());
    size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  }
  const sockaddr* address() const { return reinterpret_cast<const sockaddr*>(&un); }
  sockaddr_un un{AF_UNIX, {}};
  socklen_t size = 0;
};

TEST(PresentChannel, TheListenerOfTheClassPresentsAndAnswers) {
  std::atomic<int> presented{0};
  auto listener = platform::PresentRequestListener::listen(className("327"), [&](const std::string&) { ++presented; });
  ASSERT_NE(listener, nullptr);

  EXPECT_TRUE(platform::askRunningInstanceToPresent(className("327")));
  EXPECT_TRUE(platform::askRunningInstanceToPresent(className("327")));
  EXPECT_EQ(presented, 2);
  // Another build's class is another name.
  EXPECT_FALSE(platform::askRunningInstanceToPresent(className("328")));
  // One listener per name: a second instance cannot take the first one's.
  EXPECT_EQ(platform::PresentRequestListener::listen(className("327"), [](const std::string&) {}), nullptr);

  listener.reset();
  EXPECT_FALSE(platform::askRunningInstanceToPresent(className("327")));
  EXPECT_EQ(presented, 2);
}

// A listener that never answers, then one whose queue is full as well (a stuck first instance,
// or another user who took the name first): no answer either way, and the asking start gives up
// in its own time instead of waiting in connect for ever.
TEST(PresentChannel, ASilentListenerIsNotAnAnswer) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(fd, 0);
  const ChannelAddress channel(className("silent"));
  ASSERT_EQ(::bind(fd, channel.address(), channel.size), 0);
  ASSERT_EQ(::listen(fd, 1), 0);

  EXPECT_FALSE(platform::askRunningInstanceToPresent(className("silent"), 200ms));

  std::vector<int> queued;
  for (;;) {
    const int peer = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    ASSERT_GE(peer, 0);
    if (::connect(peer, channel.address(), channel.size) != 0) {
      EXPECT_EQ(errno, EAGAIN);
      ::close(peer);
      break;
    }
    queued.push_back(peer);
  }
  auto asked = std::async(std::launch::async, [] { return platform::askRunningInstanceToPresent(className("silent"), 200ms); });
  const bool returned = asked.wait_for(5s) == std::future_status::ready;
  ::close(fd);  // frees an asking start that waits in connect, so that the test ends
  EXPECT_TRUE(returned) << "the asking start waits for a listener whose queue is full";
  EXPECT_FALSE(asked.get());
  for (const int peer : queued) ::close(peer);
}

TEST(PresentChannel, EachSessionHasItsOwnChannel) {
  testing_support::TempDir folders;
  for (const char* session : {"one", "two"}) {
    std::filesystem::create_directories(folders / session);
    std::filesystem::permissions(folders / session, std::filesystem::perms::owner_all);
  }
  ScopedEnvironment env;
  env.set("XDG_RUNTIME_DIR", (folders / "one").string());
  std::atomic<int> presented{0};
  auto listener = platform::PresentRequestListener::listen(className("327"), [&](const std::string&) { ++presented; });
  ASSERT_NE(listener, nullptr);
  env.set("XDG_RUNTIME_DIR", (folders / "two").string());
  EXPECT_FALSE(platform::askRunningInstanceToPresent(className("327")));
  env.set("XDG_RUNTIME_DIR", (folders / "one").string());
  EXPECT_TRUE(platform::askRunningInstanceToPresent(className("327")));
  EXPECT_EQ(presented, 1);
}

// The desktop's token of the second start reaches the first one's window; anything that is not
// a token as desktops make them is not passed on, and a malformed request presents nothing.
TEST(PresentChannel, TheAskingStartsActivationTokenIsHandedOver) {
  std::mutex lock;
  std::vector<std::string> tokens;
  auto listener = platform::PresentRequestListener::listen(className("token"), [&](const std::string& token) {
    std::lock_guard<std::mutex> hold(lock);
    tokens.push_back(token);
  });
  ASSERT_NE(listener, nullptr);
  struct Case {
    const char* activationToken;  // XDG_ACTIVATION_TOKEN (nullptr: unset)
    const char* startupId;        // DESKTOP_STARTUP_ID
    const char* handedOver;
  } cases[] = {
      {"wayland-7f3a_TIME", nullptr, "wayland-7f3a_TIME"},
      {nullptr, "launcher-12_TIME5417", "launcher-12_TIME5417"},
      {"first", "second", "first"},
      {"two words", nullptr, ""},
      {"line\nbreak", nullptr, ""},
      {nullptr, nullptr, ""},
  };
  for (const Case& c : cases) {
    ScopedEnvironment env;
    for (auto [name, value] : {std::pair{"XDG_ACTIVATION_TOKEN", c.activationToken},
                               std::pair{"DESKTOP_STARTUP_ID", c.startupId}}) {
      if (value) env.set(name, value);
      else env.unset(name);
    }
    EXPECT_TRUE(platform::askRunningInstanceToPresent(className("token")));
    std::lock_guard<std::mutex> hold(lock);
    ASSERT_FALSE(tokens.empty());
    EXPECT_EQ(tokens.back(), c.handedOver) << (c.activationToken ? c.activationToken : "-");
  }
  ASSERT_EQ(tokens.size(), std::size(cases));

  // Written by hand: requests that are not "present" with at most one token are not answered.
  const ChannelAddress channel(className("token"));
  for (const std::string request : {"presentx\n", "present a b\n", "present \n", "hello\n"}) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::connect(fd, channel.address(), channel.size), 0);
    ASSERT_EQ(::send(fd, request.data(), request.size(), 0), static_cast<ssize_t>(request.size()));
    char answer[8];
    EXPECT_EQ(::recv(fd, answer, sizeof answer, 0), 0) << request;  // closed without a word
    ::close(fd);
  }
  std::lock_guard<std::mutex> hold(lock);
  EXPECT_EQ(tokens.size(), std::size(cases));
}

TEST(PresentChannel, NamesThatCannotBeSocketsAreRefused) {
  const std::string tooLong(200, 'x');
  EXPECT_EQ(platform::PresentRequestListener::listen(tooLong, [](const std::string&) {}), nullptr);
  EXPECT_FALSE(platform::askRunningInstanceToPresent(tooLong));
  EXPECT_EQ(platform::PresentRequestListener::listen("", [](const std::string&) {}), nullptr);
}

class InstanceLockTest : public ::testing::Test {
 protected:
  InstanceLockTest() {
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    env.set("XDG_RUNTIME_DIR", runtime.string()).set("TMPDIR", (temp / "tmp").string());
    std::filesystem::create_directories(temp / "tmp");
  }
  TempDir temp;
  std::filesystem::path runtime = temp / "runtime";
  ScopedEnvironment env;
};

TEST_F(InstanceLockTest, HeldUntilTheHandleGoes) {
  std::unique_ptr<platform::InstanceLock> first;
  ASSERT_EQ(platform::InstanceLock::acquire("KVA_Downloader_327", first), platform::kInstanceLockAcquired);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->path(), (runtime / "KVA_Downloader_327").string());

  std::unique_ptr<platform::InstanceLock> second;
  EXPECT_EQ(platform::InstanceLock::acquire("KVA_Downloader_327", second), platform::kInstanceLockHeldElsewhere);
  EXPECT_EQ(second, nullptr);
  // Builds with other ids run side by side.
  std::unique_ptr<platform::InstanceLock> other;
  EXPECT_EQ(platform::InstanceLock::acquire("KVA_Downloader_328", other), platform::kInstanceLockAcquired);

  first.reset();
  EXPECT_EQ(platform::InstanceLock::acquire("KVA_Downloader_327", second), platform::kInstanceLockAcquired);
}

TEST_F(InstanceLockTest, TheRuntimeFolderMustBeOurPrivateOne) {
  const std::string fallback = (temp / "tmp" / ("wayloft-" + std::to_string(::getuid())))
                                   .string();
  struct Case {
    const char* what;
    std::filesystem::perms runtimeMode;
    bool runtimeSet;
    std::string expected;
  };
  const Case cases[] = {
      {"private runtime folder", std::filesystem::perms::owner_all, true, runtime.string()},
      {"runtime folder others may enter", std::filesystem::perms::owner_all | std::filesystem::perms::others_exec,
       true, fallback},
      {"no runtime folder", std::filesystem::perms::owner_all, false, fallback},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::permissions(runtime, c.runtimeMode);
    ScopedEnvironment local;
    if (!c.runtimeSet) local.unset("XDG_RUNTIME_DIR");
    EXPECT_EQ(platform::userRuntimeFolder(), c.expected);
  }
  struct stat info{};
  ASSERT_EQ(::stat(fallback.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  // A fallback folder others may enter (say, made by someone else) is not used: the lock goes
  // into a fresh private folder beside it, the same one for every start, so it still holds.
  std::filesystem::permissions(runtime, std::filesystem::perms::owner_all | std::filesystem::perms::others_exec);
  std::filesystem::permissions(fallback, std::filesystem::perms::owner_all | std::filesystem::perms::others_all);
  const std::string own = platform::userRuntimeFolder();
  EXPECT_EQ(own.rfind(fallback + ".", 0), 0u) << own;
  ASSERT_EQ(::lstat(own.c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  std::unique_ptr<platform::InstanceLock> lock;
  EXPECT_EQ(platform::InstanceLock::acquire("KVA_Downloader_327", lock), platform::kInstanceLockAcquired);
  std::unique_ptr<platform::InstanceLock> second;
  EXPECT_EQ(platform::InstanceLock::acquire("KVA_Downloader_327", second), platform::kInstanceLockHeldElsewhere);
}

}  // namespace
