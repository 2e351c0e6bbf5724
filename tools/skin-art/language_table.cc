#include "language_table.h"

namespace skinreview {

const std::vector<Language>& languages() {
  static const std::vector<Language> table = {
      {0, "english", "license_english", 1370, "Microsoft YaHei"},
      {1, "japanese", "license_japanese", 1320, "Meiryo UI"},
      {2, "chinese", "license_chinese", 1095, "Microsoft YaHei"},
      {3, "spanish", "license_spanish", 1440, "Times New Roman"},
      {4, "german", "license_german", 1485, "Times New Roman"},
      {5, "french", "license_french", 1410, "Times New Roman"},
      {6, "russian", "license_russian", 1445, "Times New Roman"},
      {7, "portuguese", "license_portuguese", 1295, "Times New Roman"},
      {8, "arabic", "license_arabic", 1195, "Times New Roman"},
      {9, "italiano", "license_italiano", 1345, "Times New Roman"},
      {10, "chinesetrad", "license_chinesetrad", 1095, "Microsoft YaHei"},
      {11, "korean", "license_korean", 1175, "batang"},
      {12, "nederland", "license_nederlands", 1485, "Microsoft YaHei"},
      {13, "indonesian", "license_indonesian", 1370, "Microsoft YaHei"},
      {14, "turkish", "license_turkish", 1370, "Microsoft YaHei"},
      {15, "hindi", "license_hindi", 1370, "Microsoft YaHei"},
      {16, "thai", "license_thai", 1175, "Microsoft YaHei"},
      {17, "malay", "license_malay", 1410, "Microsoft YaHei"},
      {18, "swedish", "license_swedish", 1410, "Microsoft YaHei"},
      {19, "czech", "license_czech", 1410, "Microsoft YaHei"},
  };
  return table;
}

const Language* findLanguage(std::string_view name) {
  for (const Language& language : languages()) {
    if (language.name == name) return &language;
  }
  return nullptr;
}

}  // namespace skinreview
