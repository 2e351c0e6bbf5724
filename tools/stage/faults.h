// The faults the stage injects, per path or for every path ("*"), and the board that holds
// them. Faults can change at any time from any thread; a response in flight sees the
// change at its next chunk (a stalled one resumes, a throttled one changes pace).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace stage {

struct Faults {
  std::uint64_t throttleBytesPerSecond = 0;      // per response; 0: unlimited
  std::optional<std::uint64_t> stallAfterBytes;  // hold the connection, sending nothing more
  std::optional<std::uint64_t> dropAfterBytes;   // close the connection
  int rangeTotalOffset = 0;                      // added to the total of "Content-Range"
  bool ignoreRange = false;                      // 200 with the whole body
  std::int64_t rangeShift = 0;                   // serve (and name) another range, moved by this
  int status = 0;                                // answer this error status instead
  std::chrono::milliseconds headerDelay{0};      // wait before the status line
  bool redirectLoop = false;                     // redirect to the same URL again
  bool omitValidators = false;                   // no ETag nor Last-Modified (If-Range never matches)
  int times = 0;                                 // requests they apply to; 0: until changed
};

inline constexpr const char* kEveryPath = "*";

class FaultBoard {
 public:
  using Clock = std::chrono::steady_clock;

  void set(const std::string& path, const Faults& faults);
  void clear(const std::string& path);
  void clearAll();

  // The faults of a new request to path, counting down their `times`.
  Faults take(const std::string& path);
  // The faults in force for path now, without counting.
  Faults current(const std::string& path) const;
  // Goes up with every set and clear.
  std::uint64_t generation() const;

  // Waits until the deadline, a change after `seen`, or shutdown; false on shutdown.
  bool waitUntil(Clock::time_point deadline, std::uint64_t seen) const;
  // Waits for a change after `seen` or shutdown; false on shutdown.
  bool waitForChange(std::uint64_t seen) const;

  // Wakes every waiter for good: the stage is stopping.
  void shutdown();
  void reopen();
  bool shuttingDown() const;

 private:
  // The path's own entry, else the one for every path, else end.
  template <typename Map>
  static auto entry(Map& byPath, const std::string& path);
  void changed();

  mutable std::mutex mutex_;
  mutable std::condition_variable wake_;
  std::map<std::string, Faults> byPath_;
  std::uint64_t generation_ = 0;
  bool shutdown_ = false;
};

}  // namespace stage
