/*
 * Reads a language file into memory as pages of key and text pairs, which lookups then scan in
 * file order. The XML document lives only while loading, so every string is copied out of it.
 */
#include "language_texts.h"

#include <tinyxml2.h>

namespace skinreview {

std::optional<LanguageTexts> LanguageTexts::load(const skinkit::ResourceSource& skin, const std::string& path) {
  std::optional<std::string> xml = skin.read(path);
  if (!xml) return std::nullopt;
  tinyxml2::XMLDocument doc;
  if (doc.Parse(xml->data(), xml->size()) != tinyxml2::XML_SUCCESS || !doc.RootElement()) return std::nullopt;
  // root > the language's layout > the pages > the labels
  const tinyxml2::XMLElement* language = doc.RootElement()->FirstChildElement();
  if (!language) return std::nullopt;
  LanguageTexts texts;
  for (const auto* page = language->FirstChildElement(); page; page = page->NextSiblingElement()) {
    TextList list;
    for (const auto* label = page->FirstChildElement(); label; label = label->NextSiblingElement()) {
      const char* key = label->Attribute("name");
      const char* value = label->Attribute("text");
      // A label without a name can't be looked up and is dropped; one without a text is kept as an
      // empty string.
      if (key) list.emplace_back(key, value ? value : "");
    }
    const char* name = page->Attribute("name");
    texts.pages_.emplace_back(name ? name : "", std::move(list));
  }
  return texts;
}

const TextList& LanguageTexts::page(std::string_view name) const {
  // Static, because the method returns a reference that must outlive the call even when no page
  // matches.
  static const TextList kNone;
  for (const auto& [pageName, list] : pages_) {
    if (pageName == name) return list;
  }
  return kNone;
}

// The first match wins if a page or key occurs twice.
std::string LanguageTexts::text(std::string_view pageName, std::string_view key) const {
  for (const auto& [k, value] : page(pageName)) {
    if (k == key) return value;
  }
  return {};
}

}  // namespace skinreview
