// LogFile: the run's log file as lines reach it. It has a size cap (a host that makes every
// request log a line cannot fill the disk through it): past the cap one line says so and no
// ordinary line is written any more. It keeps disk room set aside ahead of its end. The lines
// that say how the run ended (the message box, the failure summary) have room of their own,
// past the cap and out of what was set aside, so that a capped log or a full disk drops
// ordinary lines before them. Lines that do not fit whole are left out, never cut. Any thread.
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
  // Kept for the run's last lines: past the cap, and of the room set aside once the disk
  // refuses more. No more than half the reserve.
  std::uint64_t lastLinesRoom = 64u << 10;
};

enum class LineKind {
  kOrdinary,
  kLast,  // says how the run ended: written where ordinary lines no longer are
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
  void write(std::string_view line, LineKind kind = LineKind::kOrdinary);
  // Whether the disk refused room; lines then come out of what was set aside.
  bool onReserve() const;

  // The line written once the cap is reached.
  static std::string capLine(std::uint64_t cap);
  // The line written when the disk has no room left for ordinary lines.
  static std::string diskFullLine();
  // The line written when the last lines' own room past the cap is used up (a run that failed
  // again and again): its bytes are kept for it, so that the log does not end on an earlier
  // failure as if it were the last.
  static std::string lastLinesFullLine();

 private:
  bool openLocked(const std::string& path);  // under mutex_
  // Whether `bytes` more may be written now; asks the disk for more room when needed.
  bool roomFor(std::uint64_t bytes, LineKind kind);  // under mutex_
  void appendNotice(const std::string& line);         // under mutex_

  const LogFileLimits limits_;
  mutable std::mutex mutex_;
  platform::AppendFile file_;
  std::string path_;
  std::uint64_t reservedEnd_ = 0;
  bool onReserve_ = false;
  bool noReservations_ = false;  // the file system sets nothing aside
  bool capped_ = false;
  bool diskFullSaid_ = false;
  bool lastLinesFullSaid_ = false;
};

}  // namespace logging
