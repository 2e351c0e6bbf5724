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
  if (!file_.open(path)) return false;
  reservedEnd_ = file_.size();
  keepRoomAhead(0);
  return true;
}

std::string LogFile::capLine(std::uint64_t cap) {
  return " The log reached its limit of " + std::to_string(cap >> 20) + " MiB: later lines are not written\n";
}

void LogFile::write(std::string_view line) {
  std::lock_guard lock(mutex_);
  if (!file_.isOpen() || capped_) return;
  if (file_.size() + line.size() > limits_.cap) {
    capped_ = true;
    file_.append(capLine(limits_.cap));
    return;
  }
  keepRoomAhead(line.size());
  file_.append(line);
}

bool LogFile::onReserve() const {
  std::lock_guard lock(mutex_);
  return onReserve_;
}

void LogFile::keepRoomAhead(std::uint64_t needed) {
  const std::uint64_t end = file_.size() + needed;
  if (end + limits_.reserve / 2 <= reservedEnd_) return;
  // Once the disk refused, asking at every line would cost a call each: the room set aside
  // is what is left, and the next try comes when it is spent.
  if (onReserve_ && end <= reservedEnd_) return;
  if (file_.reserve(limits_.reserve)) {
    reservedEnd_ = file_.size() + limits_.reserve;
    onReserve_ = false;
  } else {
    onReserve_ = true;
  }
}

}  // namespace logging
