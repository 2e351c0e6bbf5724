/*
 * Keeps the faults of each path under one mutex, with a generation counter that tells waiting
 * threads of changes. Edits raise the counter and wake the waiters; take hands a request its
 * faults and uses up limited ones, while current only looks. Both waits also end on shutdown.
 */
#include "stage/faults.h"

namespace stage {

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

// The path's own entry wins over the one for every path. Returns an iterator into the map, so
// callers must hold mutex_ while they use it.
template <typename Map>
auto FaultBoard::entry(Map& byPath, const std::string& path) {
  const auto found = byPath.find(path);
  return found != byPath.end() ? found : byPath.find(kEveryPath);
}

Faults FaultBoard::take(const std::string& path) {
  std::lock_guard lock(mutex_);
  const auto found = entry(byPath_, path);
  if (found == byPath_.end()) return {};
  // Copied before the count drops: with times at 2, the first call leaves 1 and the second removes
  // the entry. An entry with times 0 stays until cleared.
  Faults faults = found->second;
  // Running out is not a change a response in flight must follow: it keeps what it took.
  if (found->second.times > 0 && --found->second.times == 0) byPath_.erase(found);
  return faults;
}

Faults FaultBoard::current(const std::string& path) const {
  std::lock_guard lock(mutex_);
  const auto found = entry(byPath_, path);
  return found == byPath_.end() ? Faults{} : found->second;
}

std::uint64_t FaultBoard::generation() const {
  std::lock_guard lock(mutex_);
  return generation_;
}

// True on a change and on reaching the deadline alike, false only on shutdown. A change made after
// the caller read seen ends the wait at once.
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

// Wakes nobody, since clearing the flag can't end a wait.
void FaultBoard::reopen() {
  std::lock_guard lock(mutex_);
  shutdown_ = false;
}

bool FaultBoard::shuttingDown() const {
  std::lock_guard lock(mutex_);
  return shutdown_;
}

// Callers must already hold mutex_; it is not locked here.
void FaultBoard::changed() {
  ++generation_;
  wake_.notify_all();
}

}  // namespace stage
