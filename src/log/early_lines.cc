/*
 * Buffers messages in a library callback until the run's file is ready, then hands them over once.
 * The library calls the keeper for what is logged, and writeEarlyLines() finds the same keeper by
 * its id and drains it. One mutex covers both sides, so a line is either in the buffer before the
 * drain or ignored after it.
 */
#include "log/early_lines.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <vector>

#include "log/log.h"
#include "log/log_file.h"

namespace logging {
namespace {

// The library's default "%datetime": local time with milliseconds.
std::string currentDateTime() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[96];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d,%03d", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                static_cast<int>(millis));
  return text;
}

class EarlyLineKeeper : public el::LogDispatchCallback {
 public:
  void writeTo(LogFile& file) {
    std::lock_guard lock(mutex_);
    if (done_) return;
    // Set before the empty check, so that keeping ends even when there was nothing to write.
    done_ = true;
    if (lines_.empty() && dropped_ == 0) return;
    for (const std::string& line : lines_) file.write(line + '\n');
    if (dropped_ > 0) {
      file.write(currentDateTime() + "--[Thread](" + el::base::threading::getCurrentThreadId() + ") " +
                 std::to_string(dropped_) + " more lines were logged before the log was configured\n");
    }
    lines_.clear();
  }

 protected:
  void handle(const el::LogDispatchData* data) override {
    std::lock_guard lock(mutex_);
    if (done_) return;
    // With 300 lines logged early, the first 256 are kept and the file gets a closing line that
    // counts 44 more.
    if (lines_.size() >= kEarlyLineLimit) {
      ++dropped_;
      return;
    }
    // Time and thread are put in now, as the line is logged; at the drain they would be those of
    // the writer.
    lines_.push_back(currentDateTime() + "--[Thread](" + el::base::threading::getCurrentThreadId() +
                     ") " + data->logMessage()->message());
  }

 private:
  std::mutex mutex_;
  bool done_ = false;
  std::vector<std::string> lines_;
  std::size_t dropped_ = 0;
};

constexpr const char* kKeeperId = "wayloft-early-lines";

}  // namespace

bool keepEarlyLines() { return el::Helpers::installLogDispatchCallback<EarlyLineKeeper>(kKeeperId); }

void writeEarlyLines(LogFile& file) {
  // Null when no keeper was installed; the file then gets no early lines.
  if (auto* keeper = el::Helpers::logDispatchCallback<EarlyLineKeeper>(kKeeperId)) {
    keeper->writeTo(file);
  }
}

}  // namespace logging
