// A skin kept as plain files in a folder (the layouts' "file" resource type); used by
// tools and tests that work on an unpacked skin. Any thread.
#pragma once

#include <filesystem>

#include "skinkit/resource_source.h"

namespace skinkit {

class DirectorySource final : public ResourceSource {
 public:
  explicit DirectorySource(std::filesystem::path root) : root_(std::move(root)) {}
  std::optional<std::string> read(std::string_view path) const override;

 private:
  std::filesystem::path root_;
};

}  // namespace skinkit
