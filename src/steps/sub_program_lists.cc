/*
 * Keeps three lists matched by index under one mutex. Each method locks for its own duration and
 * hands out copies, so no reference into the lists escapes. A sequence of calls is not atomic: a
 * reader that comes between clearUrlsAndPaths and the appends finds entries without URL and path.
 */
#include "steps/sub_program_lists.h"

void SubProgramLists::setNames(std::vector<std::string> names) {
  std::lock_guard guard(lock_);
  subProgramNames_ = std::move(names);
}

std::size_t SubProgramLists::size() const {
  std::lock_guard guard(lock_);
  return subProgramNames_.size();
}

bool SubProgramLists::complete() const {
  std::lock_guard guard(lock_);
  // The sizes must be compared first, because the loop indexes all three lists by the number of
  // names. Three empty lists count as complete.
  if (subProgramUrls_.size() != subProgramNames_.size() || subProgramPaths_.size() != subProgramNames_.size())
    return false;
  for (std::size_t k = 0; k < subProgramNames_.size(); ++k)
    if (subProgramUrls_[k].empty() || subProgramPaths_[k].empty()) return false;
  return true;
}

void SubProgramLists::clearUrlsAndPaths() {
  std::lock_guard guard(lock_);
  subProgramUrls_.clear();
  subProgramPaths_.clear();
}

void SubProgramLists::append(std::string url, std::string path) {
  std::lock_guard guard(lock_);
  subProgramUrls_.push_back(std::move(url));
  subProgramPaths_.push_back(std::move(path));
}

// Bounded by the names, where listedEntry is bounded by the other two lists: with two names and
// one append, entry(1) gives the name alone and listedEntry(1) is absent.
std::optional<SubProgramEntry> SubProgramLists::entry(std::size_t k) const {
  std::lock_guard guard(lock_);
  if (k >= subProgramNames_.size()) return std::nullopt;
  SubProgramEntry result{subProgramNames_[k], {}, {}};
  if (k < subProgramUrls_.size()) result.url = subProgramUrls_[k];
  if (k < subProgramPaths_.size()) result.path = subProgramPaths_[k];
  return result;
}

std::optional<SubProgramEntry> SubProgramLists::listedEntry(std::size_t k) const {
  std::lock_guard guard(lock_);
  if (k >= subProgramUrls_.size() || k >= subProgramPaths_.size()) return std::nullopt;
  return SubProgramEntry{k < subProgramNames_.size() ? subProgramNames_[k] : std::string(), subProgramUrls_[k],
                         subProgramPaths_[k]};
}
