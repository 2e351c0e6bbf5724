#include "platform/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>

#include "platform/file_system.h"
#include "platform/linux/scoped_fd.h"
#include "platform/special_folders.h"

namespace platform {
namespace {

// "present", then the asking start's activation token when it has one, then a line end.
constexpr std::string_view kRequest = "present";
constexpr std::string_view kAnswer = "ok\n";
constexpr std::size_t kMaxToken = 256;
// A peer that connects and sends nothing is given up on after this.
constexpr int kPeerTimeoutMs = 1000;

std::optional<std::pair<sockaddr_un, socklen_t>> socketAddress(const std::string& className) {
  const std::string name = presentChannelName(className);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (className.empty() || name.size() + 1 > sizeof address.sun_path) return std::nullopt;
  std::memcpy(address.sun_path + 1, name.data(), name.size());  // sun_path[0] == 0: abstract
  return std::make_pair(address, static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size()));
}

bool peerIsThisUser(int fd) {
  ucred credentials{};
  socklen_t size = sizeof credentials;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return false;
  return credentials.uid == ::getuid();
}

// Waits up to timeoutMs for `fd` to be readable; reads what is there.
std::string readWithin(int fd, int timeoutMs, std::size_t limit) {
  std::string text;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (text.size() < limit && text.find('\n') == std::string::npos) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) break;
    pollfd entry{fd, POLLIN, 0};
    const int ready = ::poll(&entry, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char buffer[64];
    const ssize_t got = ::recv(fd, buffer, std::min(sizeof buffer, limit - text.size()), 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  return text;
}

bool sendAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t sent = ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

// A token as desktops make them (printable, no blanks); anything else is not passed on.
bool usableToken(std::string_view token) {
  return !token.empty() && token.size() <= kMaxToken &&
         std::all_of(token.begin(), token.end(), [](char c) { return c > ' ' && c < 0x7f; });
}

// The token the desktop gave this start to bring a window forward with: xdg-activation on
// Wayland, startup notification on X.
std::string ownActivationToken() {
  for (const char* name : {"XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID"}) {
    const char* value = std::getenv(name);
    if (value && usableToken(value)) return value;
  }
  return {};
}

// The token of a well-formed request (empty when it carries none); nothing for anything else.
std::optional<std::string> tokenOfRequest(std::string_view line) {
  if (line.size() < kRequest.size() + 1 || line.substr(0, kRequest.size()) != kRequest || line.back() != '\n')
    return std::nullopt;
  line.remove_prefix(kRequest.size());
  line.remove_suffix(1);
  if (line.empty()) return std::string();
  if (line.front() != ' ' || !usableToken(line.substr(1))) return std::nullopt;
  return std::string(line.substr(1));
}

}  // namespace

std::string presentChannelName(const std::string& className) {
  // FNV-1a of the runtime folder: short, and the same for every process of the session.
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const unsigned char c : userRuntimeFolder()) hash = (hash ^ c) * 0x100000001b3ULL;
  char session[17];
  std::snprintf(session, sizeof session, "%016llx", static_cast<unsigned long long>(hash));
  return className + "." + std::to_string(::getuid()) + "." + session;
}

bool askRunningInstanceToPresent(const std::string& className, std::chrono::milliseconds timeout) {
  const auto address = socketAddress(className);
  if (!address) return false;
  // Non-blocking: a local connect waits, without end, while the listener's queue is full, and
  // the name may be held by a stuck instance or by another user who never accepts. A full queue
  // is no answer.
  ScopedFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (fd.get() < 0) return false;
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address->first), address->second) != 0) return false;
  // Someone else's listener under our name is not our window: never talk to it.
  if (!peerIsThisUser(fd.get())) return false;
  const std::string token = ownActivationToken();
  if (!sendAll(fd.get(), std::string(kRequest) + (token.empty() ? "" : " " + token) + "\n")) return false;
  return readWithin(fd.get(), static_cast<int>(timeout.count()), kAnswer.size()) == kAnswer;
}

struct PresentRequestListener::State {
  ScopedFd socket;
  ScopedFd wake;  // eventfd: written once to stop the thread
  std::function<void(const std::string&)> onPresent;
  std::thread thread;

  void serve() {
    for (;;) {
      pollfd entries[2] = {{socket.get(), POLLIN, 0}, {wake.get(), POLLIN, 0}};
      if (::poll(entries, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (entries[1].revents != 0) return;
      if ((entries[0].revents & POLLIN) == 0) continue;
      ScopedFd peer(::accept4(socket.get(), nullptr, nullptr, SOCK_CLOEXEC));
      if (peer.get() < 0) continue;
      // Another user may neither raise our window nor learn anything from us.
      if (!peerIsThisUser(peer.get())) continue;
      const auto token = tokenOfRequest(readWithin(peer.get(), kPeerTimeoutMs, kRequest.size() + kMaxToken + 2));
      if (!token) continue;
      onPresent(*token);
      sendAll(peer.get(), kAnswer);
    }
  }
};

PresentRequestListener::PresentRequestListener(std::unique_ptr<State> state) : state_(std::move(state)) {
  state_->thread = std::thread([state = state_.get()] { state->serve(); });
}

PresentRequestListener::~PresentRequestListener() {
  const std::uint64_t one = 1;
  // An eventfd write fails only on overflow, which one write cannot reach.
  [[maybe_unused]] const ssize_t written = ::write(state_->wake.get(), &one, sizeof one);
  state_->thread.join();
}

std::unique_ptr<PresentRequestListener> PresentRequestListener::listen(
    const std::string& className, std::function<void(const std::string&)> onPresent) {
  const auto address = socketAddress(className);
  if (!address) return nullptr;
  auto state = std::make_unique<State>();
  state->socket.reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  state->wake.reset(::eventfd(0, EFD_CLOEXEC));
  if (state->socket.get() < 0 || state->wake.get() < 0) return nullptr;
  if (::bind(state->socket.get(), reinterpret_cast<const sockaddr*>(&address->first), address->second) != 0 ||
      ::listen(state->socket.get(), 8) != 0) {
    return nullptr;
  }
  state->onPresent = std::move(onPresent);
  return std::unique_ptr<PresentRequestListener>(new PresentRequestListener(std::move(state)));
}

std::string userRuntimeFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && isPrivateFolderOfThisUser(runtime)) return runtime;
  // A folder someone else made (or a link planted) in the shared temporary folder is refused.
  return privateTemporaryFolder();
}

InstanceLock::~InstanceLock() { ::close(fd_); }

InstanceLockResult InstanceLock::acquire(const std::string& name, std::unique_ptr<InstanceLock>& lock) {
  lock.reset();
  const std::string folder = userRuntimeFolder();
  if (folder.empty() || name.empty() || name.find('/') != std::string::npos) return kInstanceLockFailed;
  std::string path = folder + "/" + name;
  ScopedFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (fd.get() < 0) return kInstanceLockFailed;
  while (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    return errno == EWOULDBLOCK ? kInstanceLockHeldElsewhere : kInstanceLockFailed;
  }
  lock.reset(new InstanceLock(fd.release(), std::move(path)));
  return kInstanceLockAcquired;
}

}  // namespace platform
