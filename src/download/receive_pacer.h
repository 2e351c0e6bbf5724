// ReceivePacer: how many bytes a transfer's socket gathers before its worker wakes to read
// them (the receive low-water mark). Ten workers on slow connections otherwise wake for
// every packet; with a mark worth kWakeInterval of the rate seen, each wakes about 25
// times a second, whatever the rate. Near the response's end (the nearest of the one asked
// for, the one its Content-Range names and the one its body's length gives) the mark falls
// to one byte, so the last bytes never wait, and the connection goes back to the pool with
// one byte whatever ended the answer; when the bytes stop coming it falls at libcurl's next
// call (within a second), so a connection that slows down is read as before. Used by the
// thread running the transfer.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>

class ReceivePacer {
 public:
  using Clock = std::chrono::steady_clock;
  // Sets a socket's mark; false when that cannot be done, and the pacer stops trying.
  using ApplyMark = std::function<bool(std::intptr_t socket, int bytes)>;
  static constexpr std::intptr_t kNoSocket = -1;

  static constexpr auto kWakeInterval = std::chrono::milliseconds(40);
  static constexpr auto kRateWindow = std::chrono::milliseconds(100);
  static constexpr int kMostMark = 128 * 1024;
  // Bytes of the response the socket may no longer hold: a TLS record partly read by the
  // TLS library, with its framing. The mark never waits for them.
  static constexpr std::int64_t kTailSlack = 32 * 1024;

  // responseEnd: the file offset just past the response's last byte.
  ReceivePacer(ApplyMark apply, std::int64_t responseEnd) : apply_(std::move(apply)), responseEnd_(responseEnd) {}

  // The socket the transfer reads now (kNoSocket when unknown). A socket new to the pacer
  // has the system's mark of one byte.
  void useSocket(std::intptr_t socket);
  // `bytes` of the body arrived; the next one is at file offset `position`.
  void afterBody(Clock::time_point now, std::size_t bytes, std::int64_t position);
  // The answer names its own end, before the one asked for (a server may cap a range, or send
  // a body shorter than its range); the nearest end named wins.
  void endsAt(std::int64_t responseEnd);
  // libcurl's progress call, after every read and at least once a second without one.
  void whileWaiting(Clock::time_point now);
  // The transfer ended and kept its connection: one byte again, whatever the answer was.
  void finish() { setMark(1); }
  bool usable() const { return usable_; }
  int mark() const { return mark_; }

 private:
  void setMark(int bytes);

  ApplyMark apply_;
  std::int64_t responseEnd_;
  std::intptr_t socket_ = kNoSocket;
  bool usable_ = true;
  bool started_ = false;
  int mark_ = 1;
  Clock::time_point lastBody_{};
  Clock::time_point windowStart_{};
  std::int64_t windowBytes_ = 0;
  double bytesPerSecond_ = 0;
};
