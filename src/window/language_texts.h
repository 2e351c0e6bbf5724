// The language files of the skin ("language/language_*.xml"): for each language, its pages
// ("install_page", "message_page") and their labels (key = name, value = text). A file is
// parsed once and kept. Shared by the window thread and the install thread; any thread.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "skinkit/resource_source.h"

namespace window {

class LanguageTexts {
 public:
  using Labels = std::vector<std::pair<std::string, std::string>>;

  explicit LanguageTexts(std::shared_ptr<const skinkit::ResourceSource> source) : source_(std::move(source)) {}

  // The text of label `key` in page `page` of the language file of `index`; empty when the
  // file, the page or the key is missing.
  std::string GetLanguageText(std::string_view page, std::string_view key, int index) const;
  // The labels of a page in file order; empty when the file or the page is missing.
  Labels pageLabels(std::string_view page, int index) const;

 private:
  using Pages = std::map<std::string, Labels, std::less<>>;
  std::shared_ptr<const Pages> pages(int index) const;

  std::shared_ptr<const skinkit::ResourceSource> source_;
  mutable std::mutex lock_;
  mutable std::map<int, std::shared_ptr<const Pages>> parsed_;
};

}  // namespace window
