#include "log/run_logs.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <vector>

namespace logging {
namespace {

constexpr std::string_view kSuffix = ".log";
constexpr std::size_t kStampDigits = 17;

// The name without its time stamp and ".log"; empty when the name has no such stamp.
std::string stemOf(const std::string& name) {
  if (name.size() < kStampDigits + kSuffix.size() || !name.ends_with(kSuffix)) return {};
  const std::size_t stamp = name.size() - kSuffix.size() - kStampDigits;
  for (std::size_t k = stamp; k < stamp + kStampDigits; ++k) {
    if (name[k] < '0' || name[k] > '9') return {};
  }
  return name.substr(0, stamp);
}

}  // namespace

void pruneRunLogs(const std::string& logFilePath, std::size_t keep) {
  namespace fs = std::filesystem;
  const fs::path current(logFilePath);
  const std::string stem = stemOf(current.filename().string());
  if (stem.empty()) return;
  std::vector<std::string> runs;
  std::error_code error;
  for (fs::directory_iterator entry(current.parent_path(), error), end; !error && entry != end;
       entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    if (stemOf(name) == stem && name.size() == current.filename().string().size() &&
        entry->is_regular_file(error) && !entry->is_symlink(error)) {
      runs.push_back(name);
    }
  }
  // The stamps are local times written year first: the names sort as the runs started.
  std::sort(runs.begin(), runs.end());
  const std::string own = current.filename().string();
  std::size_t excess = runs.size() > keep ? runs.size() - keep : 0;
  for (const std::string& name : runs) {
    if (excess == 0) break;
    if (name == own) continue;
    fs::remove(current.parent_path() / name, error);
    --excess;
  }
}

}  // namespace logging
