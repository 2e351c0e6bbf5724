// The twenty languages of the installer by index (0..19): combo item, language file, licence
// control, install name, installer codes, licence height and caption font; and the table that
// turns the user's UI language (a LANGID) into a region name and an index. Constant data;
// any thread.
#pragma once

#include <string>

#include "platform/ui_language.h"

namespace tables {

inline constexpr int kLanguageCount = 20;

struct LanguageInfo {
  const char* languageFile;    // under "language/"
  const char* licenceControl;  // rich-edit control of License.xml
  const char* installName;     // label of "SetLanguage" and "LanguageSetting"
  const char* innoValue;       // "Inno Setup: Language"
  const char* productKey;      // "Lang" of builds 113 to 115
  int licenceHeight;
  const char* font;            // the carousel's caption font
};

// Any index outside 0..19 answers index 0's entry.
const LanguageInfo& languageInfo(int index);
// A language written right to left (Arabic): its windows are shown mirrored.
bool isRightToLeft(int index);
// "language/" and the language file of the index.
std::string languageFilePath(int index);
// The base height of the licence area: the table's, 1900 for Chinese on the China sites,
// 1765 for an index outside the table.
int licenceHeight(int index, int siteId);
bool isChinaSite(int siteId);

struct DetectedLanguage {
  std::string region;  // "Mexico", or "Unknown--" and the LANGID
  int index = 0;
};
DetectedLanguage languageForLangId(platform::LangId langId);

}  // namespace tables
