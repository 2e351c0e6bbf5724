// LogFile: the run's log file as lines reach it. It has a size cap (a host that makes every
// request log a line cannot fill the disk through it): past the cap one line says so and
// nothing more is written. It keeps disk room set aside ahead of its end, so that on a full
// disk the run's last lines (the message box, the failure summary) still reach the file;
// lines that do not fit whole are left out, never cut. Any thread.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/append_file.h"

namespace logging {

struct LogFileLimits {
  std::uint64_t cap = 16u << 20;
  // Room kept set aside ahead of the end; renewed whenever less than half of it is left.
  std::uint64_t reserve = 256u << 10;
};

class LogFile {
 public:
  explicit LogFile(LogFileLimits limits = {}) : limits_(limits) {}

  // Appends to the file at path from now on (a file open before is closed); false when it
  // cannot be opened, and lines then go nowhere.
  bool open(const std::string& path);
  // Opens the same path again (after its folder was removed and made anew), so that later
  // lines do not go on into the removed file; false when there is none or it cannot be opened.
  bool reopen();
  // One whole line, its line end included.
  void write(std::string_view line);
  // Whether the disk refused room; lines then come out of what was set aside.
  bool onReserve() const;

  // The line written once the cap is reached.
  static std::string capLine(std::uint64_t cap);

 private:
  bool openLocked(const std::string& path);   // under mutex_
  void keepRoomAhead(std::uint64_t needed);  // under mutex_

  const LogFileLimits limits_;
  mutable std::mutex mutex_;
  platform::AppendFile file_;
  std::string path_;
  std::uint64_t reservedEnd_ = 0;
  bool onReserve_ = false;
  bool capped_ = false;
};

}  // namespace logging
