/*
 * Reads a language's file on first request, parses it into labels per page and answers later
 * lookups from that kept copy. GetLanguageText searches what pageLabels returns, and pageLabels
 * asks pages(), which alone touches the cache, under the lock. A missing or unreadable file is
 * kept too, as an empty set of pages, so it is read and logged once.
 */
#include "window/language_texts.h"

#include <tinyxml2.h>

#include "log/log.h"
#include "tables/language_table.h"

namespace window {
namespace {

const char* nameOf(const tinyxml2::XMLElement* element) { return element->Attribute("name"); }

// The first element below `parent` (depth first) named `name`, as the toolkit's lookup finds it.
const tinyxml2::XMLElement* findNamed(const tinyxml2::XMLElement* parent, std::string_view name) {
  // A child is tested before its own descendants, and these before its next sibling; `parent`
  // itself is not tested.
  for (auto* child = parent->FirstChildElement(); child; child = child->NextSiblingElement()) {
    const char* childName = nameOf(child);
    if (childName && name == childName) return child;
    if (const auto* found = findNamed(child, name)) return found;
  }
  return nullptr;
}

}  // namespace

std::shared_ptr<const LanguageTexts::Pages> LanguageTexts::pages(int index) const {
  // Held through reading and parsing, so two threads asking for the same new language do not parse
  // it twice.
  std::lock_guard guard(lock_);
  if (auto known = parsed_.find(index); known != parsed_.end()) return known->second;
  auto result = std::make_shared<Pages>();
  const std::string path = tables::languageFilePath(index);
  std::optional<std::string> text = source_ ? source_->read(path) : std::nullopt;
  tinyxml2::XMLDocument document;
  if (!text) {
    LOG(INFO) << " Language file missing: " << path;
  } else if (document.Parse(text->data(), text->size()) != tinyxml2::XML_SUCCESS || !document.RootElement()) {
    LOG(INFO) << " Language file unreadable: " << path;
  } else {
    for (const char* page : {"install_page", "message_page"}) {
      const tinyxml2::XMLElement* container = findNamed(document.RootElement(), page);
      if (!container) continue;
      Labels& labels = (*result)[page];
      for (auto* label = container->FirstChildElement(); label; label = label->NextSiblingElement()) {
        const char* key = nameOf(label);
        if (!key) continue;
        const char* value = label->Attribute("text");
        // Name and text are copied into strings because the document they point into dies on
        // return.
        labels.emplace_back(key, value ? value : "");
      }
    }
  }
  parsed_[index] = result;
  return result;
}

LanguageTexts::Labels LanguageTexts::pageLabels(std::string_view page, int index) const {
  auto all = pages(index);
  auto found = all->find(page);
  return found == all->end() ? Labels() : found->second;
}

std::string LanguageTexts::GetLanguageText(std::string_view page, std::string_view key, int index) const {
  // Labels keep file order and duplicates, so the first of two equal names wins.
  for (const auto& [name, text] : pageLabels(page, index)) {
    if (name == key) return text;
  }
  return {};
}

}  // namespace window
