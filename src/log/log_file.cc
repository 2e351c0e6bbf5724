#include "log/log_file.h"

namespace logging {

bool LogFile::open(const std::string& path) {
  std::lock_guard lock(mutex_);
  return openLocked(path);
}

bool LogFile::reopen() {
  std::lock_guard lock(mutex_);
  if (path_.empty()) return false;
  const std::string path = path_;
  return openLocked(path);
}

bool LogFile::openLocked(const std::string& path) {
  path_ = path;
  capped_ = false;
  onReserve_ = false;
  noReservations_ = false;
  diskFullSaid_ = false;
  lastLinesFullSaid_ = false;
  if (!file_.open(path)) return false;
  reservedEnd_ = file_.size();
  (void)roomFor(0, LineKind::kLast);
  return true;
}

std::string LogFile::capLine(std::uint64_t cap) {
  return " The log reached its limit of " + std::to_string(cap >> 20) + " MiB: later lines are not written\n";
}

std::string LogFile::diskFullLine() {
  return " The disk is full: lines are left out until it has room again\n";
}

std::string LogFile::lastLinesFullLine() {
  return " The log has no room left for how the run ended: later lines are not written\n";
}

void LogFile::write(std::string_view line, LineKind kind) {
  std::lock_guard lock(mutex_);
  if (!file_.isOpen()) return;
  const bool last = kind == LineKind::kLast;
  if (!last && !capped_ && file_.size() + line.size() > limits_.cap) {
    capped_ = true;
    appendNotice(capLine(limits_.cap));
  }
  if ((!last && capped_) || lastLinesFullSaid_) return;
  if (file_.size() + line.size() + lastLinesFullLine().size() > limits_.cap + limits_.lastLinesRoom) {
    if (!lastLinesFullSaid_) appendNotice(lastLinesFullLine());
    lastLinesFullSaid_ = true;
    return;
  }
  if (!roomFor(line.size(), kind)) {
    if (!diskFullSaid_) appendNotice(diskFullLine());
    diskFullSaid_ = true;
    return;
  }
  file_.append(line);
}

void LogFile::appendNotice(const std::string& line) {
  if (file_.size() + line.size() > limits_.cap + limits_.lastLinesRoom) return;
  if (roomFor(line.size(), LineKind::kLast)) file_.append(line);
}

bool LogFile::onReserve() const {
  std::lock_guard lock(mutex_);
  return onReserve_;
}

bool LogFile::roomFor(std::uint64_t bytes, LineKind kind) {
  const std::uint64_t end = file_.size() + bytes;
  if (noReservations_ || end + limits_.reserve / 2 <= reservedEnd_) return true;
  // An ordinary line may not take the last lines' share of what is set aside.
  const bool intoLastLinesRoom = end + limits_.lastLinesRoom > reservedEnd_;
  // Once the disk refused, asking at every line would cost a call each: the next try comes
  // when an ordinary line would go into the last lines' share.
  if (!onReserve_ || intoLastLinesRoom) {
    switch (file_.reserve(limits_.reserve)) {
      case platform::Reservation::kReserved:
        reservedEnd_ = file_.size() + limits_.reserve;
        onReserve_ = false;
        diskFullSaid_ = false;
        return true;
      case platform::Reservation::kUnsupported:
        noReservations_ = true;
        return true;
      case platform::Reservation::kNoRoom:
        onReserve_ = true;
        break;
    }
  }
  // A last line takes what is left, then whatever the disk still gives.
  return kind == LineKind::kLast || !intoLastLinesRoom;
}

}  // namespace logging
