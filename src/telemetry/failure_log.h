// The web-log component's own failure log: one line per failed request set-up or transfer,
// appended to "<program folder>/Logs/.log" (a file whose name is only the extension).
// A missing or unwritable folder loses the line. Any thread: each line opens the file anew.
#pragma once

#include <filesystem>
#include <string_view>

namespace weblog {

class FailureLog {
 public:
  explicit FailureLog(std::filesystem::path programFolder);

  // "[year/month/day-hour:minute:second] " in local time, then the message as given.
  void write(std::string_view message) const;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace weblog
