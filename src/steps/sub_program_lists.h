// The sub-programs of a build: their folder names and, entry by entry in the same order,
// their download URLs and local paths (an empty entry: not known). The main window owns one;
// the sub-program query thread fills the URLs and paths while the install thread reads them,
// so every access takes the object's lock.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct SubProgramEntry {
  std::string name;
  std::string url;
  std::string path;
};

class SubProgramLists {
 public:
  void setNames(std::vector<std::string> names);
  std::size_t size() const;

  // Every name has a non-empty URL and path (the three lists have the same length).
  bool complete() const;
  // Empties the URLs and paths, keeping the names.
  void clearUrlsAndPaths();
  void append(std::string url, std::string path);

  // Entry k, with empty URL and path while not known; absent beyond the names.
  std::optional<SubProgramEntry> entry(std::size_t k) const;
  // Entry k when both the URL list and the path list hold an entry k (perhaps empty).
  std::optional<SubProgramEntry> listedEntry(std::size_t k) const;

 private:
  mutable std::mutex lock_;
  std::vector<std::string> subProgramNames_;
  std::vector<std::string> subProgramUrls_;
  std::vector<std::string> subProgramPaths_;
};
