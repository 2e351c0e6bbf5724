/*
 * Streams one byte range of a body as an HTTP response, slowing, stalling or dropping it as the
 * current faults ask. The provider sends one chunk per call, and its State carries the position
 * and the pace from call to call. With a FaultBoard, faults are looked up again whenever its
 * generation changes, so a running response follows them; waits also end in a new look at the
 * faults.
 */
#include "stage/body_sender.h"

#include <algorithm>
#include <vector>

#include "stage/bounded_task_queue.h"

namespace stage {
namespace {

constexpr std::uint64_t kLargestChunk = 64 * 1024;

}  // namespace

struct BodySender::State {
  std::shared_ptr<const BodySource> body;
  std::uint64_t first = 0;
  std::uint64_t length = 0;
  Faults faults;
  std::string faultPath;
  // Not owned: the board must outlive every provider made from this sender, while the body is kept
  // alive by its shared pointer.
  const FaultBoard* board = nullptr;
  std::uint64_t seenGeneration = 0;
  std::uint64_t sent = 0;
  FaultBoard::Clock::time_point paceStart;
  std::uint64_t sentSincePaceStart = 0;
  std::vector<char> buffer;

  void followChanges() {
    if (!board) return;
    // The generation is read before the faults. A change landing between the two reads leaves an
    // older number here, so the next call looks again and misses nothing.
    const std::uint64_t now = board->generation();
    if (now == seenGeneration) return;
    seenGeneration = now;
    faults = board->current(faultPath);
    // Bytes sent under the old rate must not count against the new one: 1,000,000 bytes sent
    // freely would put the next chunk 1,000 seconds after the old start at 1,000 bytes a second.
    restartPace();
  }

  void restartPace() {
    paceStart = FaultBoard::Clock::now();
    sentSincePaceStart = 0;
  }

  std::uint64_t nextChunkSize() const {
    std::uint64_t size = std::min(kLargestChunk, length - sent);
    // About ten writes a second keep a throttled stream smooth.
    if (faults.throttleBytesPerSecond) size = std::min(size, std::max<std::uint64_t>(1, faults.throttleBytesPerSecond / 10));
    // A chunk ends exactly on the limit: a stall after 100,000 bytes gives chunks of 65,536 and
    // 34,464. The subtraction is unsigned, so sent must not be past the limit.
    if (faults.stallAfterBytes) size = std::min(size, *faults.stallAfterBytes - sent);
    if (faults.dropAfterBytes) size = std::min(size, *faults.dropAfterBytes - sent);
    return size;
  }

  // One chunk per call, after whatever waiting the faults ask for; false ends the
  // connection.
  bool sendChunk(httplib::DataSink& sink) {
    for (;;) {
      if (!board) break;
      if (board->shuttingDown()) return false;
      followChanges();
      // Tested before the stall, so a drop wins when both limits are reached.
      if (faults.dropAfterBytes && sent >= *faults.dropAfterBytes) return false;
      if (faults.stallAfterBytes && sent >= *faults.stallAfterBytes) {
        // Held for as long as the fault stands: the listener gets a worker in its place.
        const BoundedTaskQueue::HeldWorker held;
        if (!board->waitForChange(seenGeneration)) return false;
        continue;
      }
      if (faults.throttleBytesPerSecond) {
        // The time by which the bytes sent so far are paid for: 50,000 bytes at 100,000 a second
        // allow the next chunk 500 ms after the start. Right after a restart the sum is 0 and the
        // chunk goes at once.
        const auto due = paceStart + std::chrono::microseconds(sentSincePaceStart * 1000000 / faults.throttleBytesPerSecond);
        if (FaultBoard::Clock::now() < due) {
          if (!board->waitUntil(due, seenGeneration)) return false;
          continue;
        }
      }
      break;
    }
    const std::uint64_t size = nextChunkSize();
    buffer.resize(static_cast<std::size_t>(size));
    if (!body->read(first + sent, std::span<char>(buffer.data(), buffer.size()))) return false;
    if (!sink.write(buffer.data(), buffer.size())) return false;
    // Counted only after both the read and the write succeeded.
    sent += size;
    sentSincePaceStart += size;
    return true;
  }
};

BodySender::BodySender(std::shared_ptr<const BodySource> body, std::uint64_t first, std::uint64_t length,
                       const Faults& faults, std::string faultPath, const FaultBoard* board)
    : state_(std::make_shared<State>()) {
  state_->body = std::move(body);
  state_->first = first;
  state_->length = length;
  state_->faults = faults;
  state_->faultPath = std::move(faultPath);
  state_->board = board;
  state_->seenGeneration = board ? board->generation() : 0;
  state_->restartPace();
}

httplib::ContentProvider BodySender::provider() const {
  // The offsets httplib passes are ignored in favour of the state's own count, so copies of the
  // provider share one position. Capturing the state rather than this lets the provider outlive
  // the sender.
  return [state = state_](std::size_t, std::size_t, httplib::DataSink& sink) { return state->sendChunk(sink); };
}

}  // namespace stage
