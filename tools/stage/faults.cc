#include "stage/faults.h"

namespace stage {

bool Faults::any() const {
  return throttleBytesPerSecond != 0 || stallAfterBytes || dropAfterBytes || rangeTotalOffset != 0 ||
         ignoreRange || status != 0 || headerDelay.count() > 0 || redirectLoop;
}

void FaultBoard::set(const std::string& path, const Faults& faults) {
  std::lock_guard lock(mutex_);
  byPath_[path] = faults;
  changed();
}

void FaultBoard::clear(const std::string& path) {
  std::lock_guard lock(mutex_);
  byPath_.erase(path);
  changed();
}

void FaultBoard::clearAll() {
  std::lock_guard lock(mutex_);
  byPath_.clear();
  changed();
}

const Faults* FaultBoard::find(const std::string& path) const {
  auto found = byPath_.find(path);
  if (found == byPath_.end()) found = byPath_.find(kEveryPath);
  return found == byPath_.end() ? nullptr : &found->second;
}

Faults FaultBoard::take(const std::string& path) {
  std::lock_guard lock(mutex_);
  auto found = byPath_.find(path);
  if (found == byPath_.end()) found = byPath_.find(kEveryPath);
  if (found == byPath_.end()) return {};
  Faults faults = found->second;
  // Running out is not a change a response in flight must follow: it keeps what it took.
  if (found->second.times > 0 && --found->second.times == 0) byPath_.erase(found);
  return faults;
}

Faults FaultBoard::current(const std::string& path) const {
  std::lock_guard lock(mutex_);
  const Faults* faults = find(path);
  return faults ? *faults : Faults{};
}

std::uint64_t FaultBoard::generation() const {
  std::lock_guard lock(mutex_);
  return generation_;
}

bool FaultBoard::waitUntil(Clock::time_point deadline, std::uint64_t seen) const {
  std::unique_lock lock(mutex_);
  wake_.wait_until(lock, deadline, [&] { return shutdown_ || generation_ != seen; });
  return !shutdown_;
}

bool FaultBoard::waitForChange(std::uint64_t seen) const {
  std::unique_lock lock(mutex_);
  wake_.wait(lock, [&] { return shutdown_ || generation_ != seen; });
  return !shutdown_;
}

void FaultBoard::shutdown() {
  std::lock_guard lock(mutex_);
  shutdown_ = true;
  wake_.notify_all();
}

void FaultBoard::reopen() {
  std::lock_guard lock(mutex_);
  shutdown_ = false;
}

bool FaultBoard::shuttingDown() const {
  std::lock_guard lock(mutex_);
  return shutdown_;
}

void FaultBoard::changed() {
  ++generation_;
  wake_.notify_all();
}

}  // namespace stage
