// The installer's twenty languages as the skin sees them, by language index: the language
// file, the licence control, the base height of the licence area and the font family of the
// carousel captions, taken from the program's own table. Pure data; any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace skinreview {

struct Language {
  int index;
  std::string name;            // language/language_<name>.xml
  std::string licenceControl;  // license_<...> in License.xml
  int licenceHeight;           // license_text_layout's height is this + 170
  std::string captionFamily;   // family of the captions drawn on the carousel pictures

  std::string file() const { return "language/language_" + name + ".xml"; }
};

const std::vector<Language>& languages();
const Language* findLanguage(std::string_view name);

}  // namespace skinreview
