/*
 * Moves chunks through one queue in three stages: readSource appends them, sendNext books link
 * time for the first unsent one and sets its arrival time, and deliver writes the arrived ones
 * from the front. firstUnsent_ divides sent chunks from waiting ones, and buffered_ counts a chunk
 * until its last byte is written, which bounds the queue by the window. nextDeadline tells the
 * caller when to come back.
 */
#include "shaper/relay_direction.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace shaper {

RelayDirection::RelayDirection(int from, int to, const DirectionShape& shape)
    : from_(from), to_(to), shape_(shape), own_(shape.rate) {}

IoResult RelayDirection::readSource(Clock::time_point now) {
  while (wantsToRead()) {
    Chunk chunk;
    // wantsToRead() keeps the room above zero, so a read of 0 means the end of data and not an
    // empty buffer.
    chunk.bytes.resize(std::min(shape_.chunk, shape_.window - buffered_));
    const ssize_t got = ::read(from_, chunk.bytes.data(), chunk.bytes.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno == EAGAIN || errno == EWOULDBLOCK ? IoResult::WouldBlock : IoResult::Failed;
    }
    if (got == 0) {
      sourceEnded_ = true;
      // The end travels like data: after the last chunk, and no sooner than the delay.
      endArrivesAt_ = now + shape_.oneWay;
      return IoResult::Ended;
    }
    chunk.bytes.resize(static_cast<std::size_t>(got));
    chunk.readAt = now;
    buffered_ += chunk.bytes.size();
    chunks_.push_back(std::move(chunk));
  }
  return IoResult::Ok;
}

bool RelayDirection::sendNext(Clock::time_point now, SerialLink& shared) {
  if (firstUnsent_ >= chunks_.size()) return false;
  const Clock::time_point start =
      departureTime(own_, shared, std::max(shape_.notBefore, chunks_[firstUnsent_].readAt));
  if (start > now) return false;
  Chunk& chunk = chunks_[firstUnsent_++];
  own_.carry(start, chunk.bytes.size());
  shared.carry(start, chunk.bytes.size());
  chunk.sent = true;
  chunk.arrivesAt = std::max(own_.freeAt(), shared.freeAt());
  // An unlimited link keeps an old freeAt(), so start takes part too. If the slower link runs at 1
  // MB/s, 4096 bytes take 4.096 ms, and with 10 ms one way they arrive 14.096 ms after start.
  chunk.arrivesAt = std::max(chunk.arrivesAt, start) + shape_.oneWay;
  return true;
}

IoResult RelayDirection::deliver(Clock::time_point now) {
  blocked_ = false;
  while (!chunks_.empty() && chunks_.front().sent && chunks_.front().arrivesAt <= now) {
    Chunk& chunk = chunks_.front();
    std::size_t length = chunk.bytes.size() - chunk.written;
    // With cutAfter 10000 and full chunks of 4096, the third chunk is held to 1808 bytes, so the
    // cut falls on the exact byte.
    if (shape_.cutAfter) length = std::min<std::uint64_t>(length, shape_.cutAfter - delivered_);
    const ssize_t put = ::send(to_, chunk.bytes.data() + chunk.written, length, MSG_NOSIGNAL);
    if (put < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        blocked_ = true;
        return IoResult::WouldBlock;
      }
      return IoResult::Failed;
    }
    chunk.written += static_cast<std::size_t>(put);
    delivered_ += static_cast<std::uint64_t>(put);
    if (shape_.cutAfter && delivered_ >= shape_.cutAfter) return IoResult::Cut;
    if (chunk.written < chunk.bytes.size()) continue;
    buffered_ -= chunk.bytes.size();
    chunks_.pop_front();
    // The popped chunk was a sent one, so the index moves down with the queue.
    --firstUnsent_;
  }
  if (sourceEnded_ && chunks_.empty() && !shutDown_ && endArrivesAt_ <= now) {
    ::shutdown(to_, SHUT_WR);
    shutDown_ = true;
    return IoResult::Ended;
  }
  return IoResult::Ok;
}

std::optional<Clock::time_point> RelayDirection::nextDeadline(const SerialLink& shared) const {
  std::optional<Clock::time_point> next;
  auto consider = [&next](Clock::time_point at) {
    if (!next || at < *next) next = at;
  };
  // A blocked front chunk is already due; counting it would fire the timer again and again, so it
  // waits for the socket to turn writable.
  if (!chunks_.empty() && chunks_.front().sent && !blocked_) consider(chunks_.front().arrivesAt);
  if (firstUnsent_ < chunks_.size()) {
    consider(departureTime(own_, shared, std::max(shape_.notBefore, chunks_[firstUnsent_].readAt)));
  }
  if (sourceEnded_ && chunks_.empty() && !shutDown_) consider(endArrivesAt_);
  return next;
}

}  // namespace shaper
