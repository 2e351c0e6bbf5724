// RepeatFolder: a line that comes again and again (the same transfer error from ten workers,
// the same probe answer on every retry) is written once, at its first occurrence and as it
// is; later occurrences are counted, and flush() writes for each of them one line
// " Repeated <n> more times:" followed by the line's text. Any thread.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace logging {

struct RepeatCount {
  std::string text;
  std::size_t more = 0;  // occurrences after the first
};

// The counting, without the log: which texts to write now and what was held back.
class RepeatCounter {
 public:
  // Distinct texts kept at most. When full, the texts that came only once are forgotten (a
  // long download's one-off lines must not keep a later error from folding); when every one
  // of them came again, a new text is written but not folded.
  static constexpr std::size_t kMaxTexts = 64;

  // True when the text is to be written now: its first occurrence since the last take().
  bool admit(const std::string& text);
  // The texts that came more than once since the last take(), in the order they first came,
  // with their count; starts afresh.
  std::vector<RepeatCount> take();

 private:
  void forgetSingleLines();  // under mutex_

  std::mutex mutex_;
  std::vector<RepeatCount> texts_;
  std::unordered_map<std::string, std::size_t> index_;
};

// " Repeated 137 more times: Curl Time out" for " Curl Time out".
std::string repeatLine(const RepeatCount& repeat);

class RepeatFolder {
 public:
  RepeatFolder() = default;
  RepeatFolder(const RepeatFolder&) = delete;
  RepeatFolder& operator=(const RepeatFolder&) = delete;
  ~RepeatFolder() { flush(); }

  // Logs the text unless it came before since the last flush.
  void write(const std::string& text);
  // Logs the count of each text held back.
  void flush();

 private:
  RepeatCounter counter_;
  // First lines reach the log in the order they were counted, as their counts follow.
  std::mutex writeOrder_;
};

}  // namespace logging
