/*
 * Copies the program's language table into the skin's own records once, on first use, and finds a
 * record by its exact name.
 */
#include "language_table.h"

#include "tables/language_table.h"

namespace skinreview {

const std::vector<Language>& languages() {
  // The program's table, with the names its language files carry ("language_<name>.xml").
  static const std::vector<Language> table = [] {
    std::vector<Language> out;
    for (int index = 0; index < tables::kLanguageCount; ++index) {
      const tables::LanguageInfo& info = tables::languageInfo(index);
      std::string name = info.languageFile;
      // sizeof counts the closing null, hence each "- 1": "language_german.xml" has 19 characters,
      // and 19 - 9 - 4 leaves the 6 of "german".
      name = name.substr(sizeof "language_" - 1, name.size() - (sizeof "language_" - 1) - (sizeof ".xml" - 1));
      out.push_back({index, name, info.licenceControl, info.licenceHeight, info.font});
    }
    return out;
  }();
  return table;
}

const Language* findLanguage(std::string_view name) {
  for (const Language& language : languages()) {
    // Points into the static table, so it stays valid after the return.
    if (language.name == name) return &language;
  }
  return nullptr;
}

}  // namespace skinreview
