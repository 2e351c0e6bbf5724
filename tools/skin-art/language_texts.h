// The texts of one language file of the skin: its pages (install_page, message_page), each a
// list of key and text in file order. Read from the skin as the window reads it. Any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "skinkit/resource_source.h"

namespace skinreview {

using TextList = std::vector<std::pair<std::string, std::string>>;

class LanguageTexts {
 public:
  // Nothing when the file is missing or is not XML.
  static std::optional<LanguageTexts> load(const skinkit::ResourceSource& skin, const std::string& path);

  const TextList& page(std::string_view name) const;
  // The text of a key of a page; empty when either is missing.
  std::string text(std::string_view page, std::string_view key) const;

 private:
  std::vector<std::pair<std::string, TextList>> pages_;
};

}  // namespace skinreview
