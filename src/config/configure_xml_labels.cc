/*
 * Reads XML text once, at construction, into a map from name to text, and answers lookups from
 * that map, so the parsed document need not outlive the constructor.
 */
#include "config/configure_xml_labels.h"

#include <tinyxml2.h>

#include "log/log.h"

namespace {

void collectLabels(const tinyxml2::XMLElement* element, std::map<std::string, std::string, std::less<>>& labels) {
  for (; element != nullptr; element = element->NextSiblingElement()) {
    if (const char* name = element->Attribute("name")) {
      const char* text = element->Attribute("text");
      // An existing entry is left alone. As children are visited before the next sibling, the
      // first in document order stays.
      labels.try_emplace(name, text ? text : "");
    }
    collectLabels(element->FirstChildElement(), labels);
  }
}

}  // namespace

ConfigureXmlLabels::ConfigureXmlLabels(std::string_view xmlText) {
  tinyxml2::XMLDocument document;
  if (document.Parse(xmlText.data(), xmlText.size()) != tinyxml2::XML_SUCCESS) {
    LOG(INFO) << " configure.xml is not well-formed: " << document.ErrorStr();
    return;
  }
  wellFormed_ = true;
  collectLabels(document.FirstChildElement(), labels_);
}

std::optional<std::string> ConfigureXmlLabels::labelText(std::string_view name) const {
  const auto found = labels_.find(name);
  if (found == labels_.end()) return std::nullopt;
  return found->second;
}
