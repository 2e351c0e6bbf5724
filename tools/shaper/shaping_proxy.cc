/*
 * Runs the proxy as a single-threaded epoll loop over a listener, a timer, a wake eventfd and two
 * sockets per connection. open() binds the listener and must succeed before run(), which builds a
 * Loop; each round pumps chunks over the links and out to the sockets, arms the timer for the next
 * deadline, waits, and handles the events. Connections are only marked as closing while events or
 * deliveries are worked through, and sweep() erases them afterwards. stop() ends the loop through
 * the eventfd, and the proxy's counters outlive the Loop.
 */
#include "shaper/shaping_proxy.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <linux/sockios.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "shaper/shaped_connection.h"

namespace shaper {
namespace {

constexpr std::uint64_t kListenerTag = 0;
constexpr std::uint64_t kTimerTag = 1;
constexpr std::uint64_t kWakeTag = 2;
// Ids start at 2 because id 1 would give tag 2, the wake tag; id 2 gives tags 4 and 5.
constexpr std::uint64_t kFirstConnectionId = 2;  // tags of a connection: id * 2 (client), + 1 (target)

// How long a cut connection may take to hand the client its last bytes before the reset.
constexpr Clock::duration kCutDrain = std::chrono::seconds(2);

// The n-th connection's cut, from the seed alone (splitmix64).
std::uint64_t cutCount(std::uint64_t seed, std::uint64_t n, std::uint64_t mean) {
  std::uint64_t x = seed + (n + 1) * 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  x ^= x >> 31;
  // The remainder runs from 0 to mean, so a mean of 1000 gives 500 to 1500. The floor of 1 matters
  // for a mean of 1, where 0 could come out and would mean no cut at all.
  return std::max<std::uint64_t>(1, mean / 2 + x % (mean + 1));
}

// Bytes that cross a link as one: about two milliseconds at the slowest rate.
std::size_t chunkFor(const ShaperOptions& options) {
  double slowest = 0;
  for (double rate : {options.connectionRate, options.sharedRate}) {
    if (rate > 0) slowest = slowest > 0 ? std::min(slowest, rate) : rate;
  }
  if (slowest <= 0) return 65536;
  // 12.5 MB/s gives 25000 bytes. The lower bound wins below about 2 MB/s: at 1 MB/s a chunk is
  // 4096 bytes, not 2000, and takes about 4 ms.
  return std::clamp<std::size_t>(static_cast<std::size_t>(slowest * 0.002), 4096, 65536);
}

void setNoDelay(int fd) {
  const int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

}  // namespace

// Only sets the option: with a linger time of zero, the later close of each descriptor sends the
// reset and drops unsent data.
void ShapedConnection::abortive() {
  const linger reset{1, 0};
  setsockopt(client.get(), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
  setsockopt(target.get(), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
}

int checkOptions(const ShaperOptions& options, std::string* error) {
  auto fail = [error](const char* reason) {
    if (error) *error = reason;
    return -1;
  };
  if (options.listen.empty() || !isLoopback(options.listen.address)) return fail("the listening address must be loopback");
  if (options.target.empty() || !isLoopback(options.target.address)) return fail("the target must be a loopback address");
  if (options.target.port() == 0) return fail("the target needs a port");
  if (options.roundTrip.count() < 0 || options.roundTrip > std::chrono::seconds(10)) {
    return fail("the round trip must lie between 0 and 10 s");
  }
  for (double rate : {options.connectionRate, options.sharedRate}) {
    // NaN fails each of these comparisons and would pass as a rate, so isfinite has to turn it
    // away.
    if (!std::isfinite(rate) || rate < 0 || (rate > 0 && rate < 1000)) return fail("a rate is 0 (unlimited) or at least 1000 bytes/s");
  }
  if (options.window < 65536) return fail("the window must be at least 64 KiB");
  if (options.lifetime.count() <= 0 || options.lifetime > std::chrono::hours(24)) {
    return fail("the lifetime must lie between 1 ms and 24 h");
  }
  return 0;
}

class ShapingProxy::Loop {
 public:
  explicit Loop(ShapingProxy& proxy)
      : proxy_(proxy),
        options_(proxy.options_),
        chunk_(chunkFor(options_)),
        oneWay_(std::chrono::duration_cast<Clock::duration>(options_.roundTrip) / 2),
        sharedUp_(options_.sharedRate),
        sharedDown_(options_.sharedRate) {}

  ~Loop() {
    // Connections still in the map when run() ends are not swept any more, so their bytes are
    // added here.
    for (auto& [id, connection] : connections_) proxy_.bytesDown_ += connection->down.delivered();
  }

  int run() {
    epoll_ = UniqueFd(epoll_create1(EPOLL_CLOEXEC));
    timer_ = UniqueFd(timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC));
    if (!epoll_.valid() || !timer_.valid()) return -1;
    if (add(proxy_.listener_.get(), kListenerTag, EPOLLIN) != 0 || add(timer_.get(), kTimerTag, EPOLLIN) != 0 ||
        add(proxy_.wake_.get(), kWakeTag, EPOLLIN) != 0) {
      return -1;
    }
    const Clock::time_point end = Clock::now() + options_.lifetime;
    epoll_event events[64];
    while (!stopped_) {
      Clock::time_point now = Clock::now();
      if (now >= end) break;
      pump(now);
      arm(now, end);
      // No timeout is needed, because arm() never sets the timer later than end. Events beyond 64
      // stay pending and come with the next wait.
      const int count = epoll_wait(epoll_.get(), events, 64, -1);
      if (count < 0) {
        if (errno == EINTR) continue;
        return -1;
      }
      now = Clock::now();
      for (int i = 0; i < count; ++i) handle(events[i].data.u64, events[i].events, now);
      sweep();
    }
    return 0;
  }

 private:
  int add(int fd, std::uint64_t tag, std::uint32_t events) {
    epoll_event event{};
    event.events = events;
    event.data.u64 = tag;
    return epoll_ctl(epoll_.get(), EPOLL_CTL_ADD, fd, &event);
  }

  void handle(std::uint64_t tag, std::uint32_t events, Clock::time_point now) {
    if (tag == kListenerTag) return acceptAll(now);
    if (tag == kTimerTag || tag == kWakeTag) {
      std::uint64_t value;
      const int fd = tag == kTimerTag ? timer_.get() : proxy_.wake_.get();
      // Reading clears the descriptor; left readable, it would end each epoll_wait at once. A
      // timer event needs no more than this, since the next pump() does the work that is due.
      while (::read(fd, &value, sizeof value) > 0) {
      }
      if (tag == kWakeTag) stopped_ = true;
      return;
    }
    const auto found = connections_.find(tag / 2);
    // An earlier event of the same batch may have closed the connection. Ids are not reused, so a
    // late tag cannot reach a newer one.
    if (found == connections_.end() || found->second->closing || found->second->cutting) return;
    ShapedConnection& connection = *found->second;
    const bool clientSide = tag % 2 == 0;
    RelayDirection& outgoing = clientSide ? connection.up : connection.down;  // reads this socket
    RelayDirection& incoming = clientSide ? connection.down : connection.up;  // writes this socket
    if (events & EPOLLERR) return close(connection, true);
    // Reading comes before the hang-up check because it may set sourceEnded(). A hang-up once both
    // directions of this socket have ended is the orderly finish; any other resets the connection.
    if ((events & (EPOLLIN | EPOLLHUP)) && outgoing.wantsToRead()) {
      if (outgoing.readSource(now) == IoResult::Failed) return close(connection, true);
    }
    if ((events & EPOLLHUP) && !(outgoing.sourceEnded() && incoming.finished())) return close(connection, true);
    if (events & EPOLLOUT) finishDelivery(connection, incoming, now);
  }

  void acceptAll(Clock::time_point now) {
    for (;;) {
      UniqueFd client(accept4(proxy_.listener_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
      if (!client.valid()) return;
      UniqueFd target(socket(options_.target.address.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0));
      // The target is on loopback: connecting does not wait on the network.
      if (!target.valid() ||
          connect(target.get(), reinterpret_cast<const sockaddr*>(&options_.target.address), options_.target.length) != 0) {
        continue;  // the client sees its connection closed
      }
      // The socket turns non-blocking only now, so that connect above returns a finished result
      // instead of EINPROGRESS.
      const int flags = fcntl(target.get(), F_GETFL);
      fcntl(target.get(), F_SETFL, flags | O_NONBLOCK);
      setNoDelay(client.get());
      setNoDelay(target.get());
      // Numbered only once the target has accepted, so clients turned away above do not shift the
      // cuts of later ones.
      const std::uint64_t n = proxy_.connections_++;
      // With a 20 ms round trip, the first client bytes leave 20 ms after the accept at the
      // earliest and reach the target at least 10 ms after that.
      DirectionShape up{options_.connectionRate, oneWay_, options_.window, chunk_, {}, 0};
      // The client could send nothing before its handshake's round trip.
      up.notBefore = now + std::chrono::duration_cast<Clock::duration>(options_.roundTrip);
      DirectionShape down{options_.connectionRate, oneWay_, options_.window, chunk_, {}, 0};
      if (options_.cutMean) down.cutAfter = cutCount(options_.seed, n, options_.cutMean);
      const std::uint64_t id = nextId_++;
      auto connection = std::make_unique<ShapedConnection>(std::move(client), std::move(target), up, down);
      if (add(connection->client.get(), id * 2, EPOLLIN) != 0 || add(connection->target.get(), id * 2 + 1, EPOLLIN) != 0) {
        continue;
      }
      connection->clientEvents = connection->targetEvents = EPOLLIN;
      connection->clientWatched = connection->targetWatched = true;
      connections_.emplace(id, std::move(connection));
    }
  }

  void finishDelivery(ShapedConnection& connection, RelayDirection& direction, Clock::time_point now) {
    switch (direction.deliver(now)) {
      case IoResult::Failed:
        return close(connection, true);
      case IoResult::Cut:
        connection.cutting = true;
        connection.cutGiveUpAt = now + kCutDrain;
        return;
      default:
        // A half-closed connection stays: one side may have ended while the other still sends.
        if (connection.up.finished() && connection.down.finished()) close(connection, false);
    }
  }

  // Lets waiting chunks cross the links in turn, one chunk per connection and pass, so
  // that connections share the common line fairly; then delivers what has arrived.
  void pump(Clock::time_point now) {
    std::vector<std::pair<RelayDirection*, SerialLink*>> waiting;
    for (auto& [id, connection] : connections_) {
      waiting.emplace_back(&connection->up, &sharedUp_);
      waiting.emplace_back(&connection->down, &sharedDown_);
    }
    if (!waiting.empty()) {
      // The starting entry moves on by one with each pump: two connections make four entries, and
      // rotation 5 begins at entry 1. Passes repeat until one moves nothing, since a sendNext()
      // sends one chunk at most.
      const std::size_t first = rotation_++ % waiting.size();
      for (bool moved = true; moved;) {
        moved = false;
        for (std::size_t i = 0; i < waiting.size(); ++i) {
          auto& [direction, shared] = waiting[(first + i) % waiting.size()];
          moved |= direction->sendNext(now, *shared);
        }
      }
    }
    for (auto& [id, connection] : connections_) {
      if (!connection->closing && !connection->cutting) finishDelivery(*connection, connection->up, now);
      // Delivering the up direction may just have closed the connection, so the state is tested
      // again.
      if (!connection->closing && !connection->cutting) finishDelivery(*connection, connection->down, now);
      if (connection->cutting) resetWhenDrained(*connection, now);
    }
    // Closed connections must go before watch() and arm(), which do not look at closing.
    sweep();
    for (auto& [id, connection] : connections_) {
      watch(*connection, connection->client.get(), id * 2, connection->up, connection->down, connection->clientEvents,
            connection->clientWatched);
      watch(*connection, connection->target.get(), id * 2 + 1, connection->down, connection->up,
            connection->targetEvents, connection->targetWatched);
    }
  }

  // A reset would throw away what the client's socket has not yet taken.
  void resetWhenDrained(ShapedConnection& connection, Clock::time_point now) {
    int unsent = 0;
    // For TCP this count includes bytes sent but not yet acknowledged. If the query fails, the
    // reset follows at once.
    if (ioctl(connection.client.get(), SIOCOUTQ, &unsent) == 0 && unsent > 0 && now < connection.cutGiveUpAt) return;
    ++proxy_.cuts_;
    close(connection, true);
  }

  void watch(ShapedConnection& connection, int fd, std::uint64_t tag, const RelayDirection& outgoing,
             const RelayDirection& incoming, std::uint32_t& current, bool& watched) {
    if (!watched) return;
    // Epoll reports errors and hang-ups even when not asked, so a socket that has finished both
    // ways would keep waking the loop; so would a cut one, whose events handle() ignores.
    if (connection.cutting || (outgoing.sourceEnded() && incoming.finished())) {
      epoll_ctl(epoll_.get(), EPOLL_CTL_DEL, fd, nullptr);
      watched = false;
      return;
    }
    // Asking for input with a full window, or for output with nothing held up, would let
    // level-triggered epoll return at once from wait after wait.
    const std::uint32_t wanted = (outgoing.wantsToRead() ? EPOLLIN : 0u) | (incoming.blockedOnWrite() ? EPOLLOUT : 0u);
    if (wanted == current) return;
    epoll_event event{};
    event.events = wanted;
    event.data.u64 = tag;
    epoll_ctl(epoll_.get(), EPOLL_CTL_MOD, fd, &event);
    current = wanted;
  }

  void arm(Clock::time_point now, Clock::time_point end) {
    Clock::time_point next = end;
    for (auto& [id, connection] : connections_) {
      if (connection->cutting) {
        // No event tells when the client's send queue has emptied, so it is looked at every
        // millisecond.
        next = std::min(next, now + std::chrono::milliseconds(1));
        continue;
      }
      for (const auto* direction : {&connection->up, &connection->down}) {
        const SerialLink& shared = direction == &connection->up ? sharedUp_ : sharedDown_;
        if (const auto at = direction->nextDeadline(shared)) next = std::min(next, *at);
      }
    }
    next = std::max(next, now);
    // steady_clock shares its origin with CLOCK_MONOTONIC on Linux, so its time serves as an
    // absolute deadline: 12.5 s becomes 12 s and 500000000 ns.
    const auto since = next.time_since_epoch();
    itimerspec deadline{};
    deadline.it_value.tv_sec = std::chrono::duration_cast<std::chrono::seconds>(since).count();
    deadline.it_value.tv_nsec = std::chrono::duration_cast<std::chrono::nanoseconds>(since % std::chrono::seconds(1)).count();
    if (deadline.it_value.tv_sec == 0 && deadline.it_value.tv_nsec == 0) deadline.it_value.tv_nsec = 1;  // zero would disarm
    timerfd_settime(timer_.get(), TFD_TIMER_ABSTIME, &deadline, nullptr);
  }

  void close(ShapedConnection& connection, bool abortive) {
    // The first caller decides between reset and orderly close. Nothing is freed here, because
    // callers still hold references to the connection.
    if (connection.closing) return;
    if (abortive) connection.abortive();
    connection.closing = true;
  }

  void sweep() {
    for (auto it = connections_.begin(); it != connections_.end();) {
      if (it->second->closing) {
        proxy_.bytesDown_ += it->second->down.delivered();
        it = connections_.erase(it);
      } else {
        ++it;
      }
    }
  }

  ShapingProxy& proxy_;
  const ShaperOptions& options_;
  const std::size_t chunk_;
  const Clock::duration oneWay_;
  SerialLink sharedUp_;
  SerialLink sharedDown_;
  UniqueFd epoll_;
  UniqueFd timer_;
  std::map<std::uint64_t, std::unique_ptr<ShapedConnection>> connections_;
  std::uint64_t nextId_ = kFirstConnectionId;
  std::size_t rotation_ = 0;
  bool stopped_ = false;
};

int ShapingProxy::open(const ShaperOptions& options, std::string* error) {
  if (listener_.valid()) {
    if (error) *error = "already open";
    return -1;
  }
  if (checkOptions(options, error) != 0) return -1;
  options_ = options;
  UniqueFd listener(socket(options.listen.address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  const int on = 1;
  if (!listener.valid() || setsockopt(listener.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
      bind(listener.get(), reinterpret_cast<const sockaddr*>(&options.listen.address), options.listen.length) != 0 ||
      listen(listener.get(), 128) != 0) {
    if (error) *error = "cannot listen on " + options.listen.text() + ": " + std::strerror(errno);
    return -1;
  }
  socklen_t length = sizeof options_.listen.address;
  // Replaces a requested port 0 by the port the kernel picked.
  getsockname(listener.get(), reinterpret_cast<sockaddr*>(&options_.listen.address), &length);
  UniqueFd wake(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
  if (!wake.valid()) {
    if (error) *error = std::string("eventfd: ") + std::strerror(errno);
    return -1;
  }
  // Stored only once everything has worked, so a failed open() leaves the proxy closed and can be
  // tried again.
  listener_ = std::move(listener);
  wake_ = std::move(wake);
  return 0;
}

int ShapingProxy::run() {
  if (!listener_.valid()) return -1;
  // The Loop is destroyed before the caller gets the result, so counts() then includes connections
  // that were still open.
  Loop loop(*this);
  return loop.run();
}

void ShapingProxy::stop() {
  const std::uint64_t one = 1;
  // The count stays in the eventfd, so a stop() between open() and run() is not lost: the loop
  // ends after its first wait. Before open() it does nothing.
  if (wake_.valid() && ::write(wake_.get(), &one, sizeof one) < 0) {
    // Already woken: the counter is full only if stop() ran very often; the loop stops anyway.
  }
}

ShaperCounts ShapingProxy::counts() const { return {connections_.load(), cuts_.load(), bytesDown_.load()}; }

}  // namespace shaper
