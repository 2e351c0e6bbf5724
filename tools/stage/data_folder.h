// The folder whose files the download host serves. A URL path maps to a regular file
// inside it or to nothing: "..", encoded or not, and symbolic links that lead outside
// never reach another file. Immutable; any thread.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "stage/catalog.h"

namespace stage {

class DataFolder {
 public:
  DataFolder() = default;  // serves nothing
  explicit DataFolder(const std::filesystem::path& root);

  bool empty() const { return root_.empty(); }
  const std::filesystem::path& root() const { return root_; }

  // urlPath is the decoded path of the request, with its leading "/".
  std::optional<ServedFile> open(std::string_view urlPath) const;

 private:
  std::filesystem::path root_;  // canonical
};

}  // namespace stage
