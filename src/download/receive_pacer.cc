#include "download/receive_pacer.h"

#include <algorithm>

namespace {

using Seconds = std::chrono::duration<double>;

}  // namespace

void ReceivePacer::useSocket(std::intptr_t socket) {
  if (socket == kNoSocket || socket == socket_) return;
  socket_ = socket;
  mark_ = 1;
}

void ReceivePacer::afterBody(Clock::time_point now, std::size_t bytes, std::int64_t position) {
  if (!started_) {
    started_ = true;
    windowStart_ = now;
  }
  lastBody_ = now;
  windowBytes_ += static_cast<std::int64_t>(bytes);
  if (const auto elapsed = now - windowStart_; elapsed >= kRateWindow) {
    bytesPerSecond_ = static_cast<double>(windowBytes_) / Seconds(elapsed).count();
    windowStart_ = now;
    windowBytes_ = 0;
  }
  const double wanted = bytesPerSecond_ * Seconds(kWakeInterval).count();
  const std::int64_t owed = std::max<std::int64_t>(1, responseEnd_ - position - kTailSlack);
  const std::int64_t paced = std::clamp<std::int64_t>(static_cast<std::int64_t>(wanted), 1, kMostMark);
  const int proposed = static_cast<int>(std::min(owed, paced));
  // A mark that would move little stays (a system call saved per read), unless it asks
  // for more than the response still owes.
  if (proposed == 1 || mark_ > owed || proposed > mark_ + mark_ / 4 || proposed < mark_ - mark_ / 4) {
    setMark(proposed);
  }
}

void ReceivePacer::endsAt(std::int64_t responseEnd) { responseEnd_ = std::min(responseEnd_, responseEnd); }

void ReceivePacer::whileWaiting(Clock::time_point now) {
  if (mark_ == 1 || now - lastBody_ < 4 * kWakeInterval) return;
  // The rate fell: measured afresh from the next bytes on.
  setMark(1);
  bytesPerSecond_ = 0;
  windowBytes_ = 0;
  windowStart_ = now;
}

void ReceivePacer::setMark(int bytes) {
  if (!usable_ || bytes == mark_ || socket_ == kNoSocket) return;
  if (!apply_(socket_, bytes)) {
    usable_ = false;
    return;
  }
  mark_ = bytes;
}
