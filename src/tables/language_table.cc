/*
 * Answers language questions from two constant tables: kRegions turns a LANGID into a region and
 * an index, and kLanguages turns that index into files, names, codes and layout values. The index
 * is the only link between them, so the order of the rows in kLanguages carries meaning. Unknown
 * LANGIDs and out-of-range indexes fall back to English at index 0, except for the licence height,
 * which has a value of its own for that case.
 */
#include "tables/language_table.h"

#include <array>
#include <string_view>

namespace tables {
namespace {

// A row's position is its index, and kRegions and kChineseIndex refer to it by number, so moving a
// row means changing them too. A row too many does not compile, but a row too few would leave null
// pointers at the end.
constexpr std::array<LanguageInfo, kLanguageCount> kLanguages = {{
    {"language_english.xml", "license_english", "English", "en", "en_US", 1370, "Microsoft YaHei"},
    {"language_japanese.xml", "license_japanese", "Japanese", "ja", "ja_JP", 1320, "Meiryo UI"},
    {"language_chinese.xml", "license_chinese", "Chinese", "zhcn", "zh_CN", 1095, "Microsoft YaHei"},
    {"language_spanish.xml", "license_spanish", "Spanish", "es", "es_ES", 1440, "Times New Roman"},
    {"language_german.xml", "license_german", "German", "de", "de_DE", 1485, "Times New Roman"},
    {"language_french.xml", "license_french", "French", "fr", "fr_FR", 1410, "Times New Roman"},
    {"language_russian.xml", "license_russian", "Russian", "ru", "ru_RU", 1445, "Times New Roman"},
    {"language_portuguese.xml", "license_portuguese", "Portuguese", "pt", "pt_BR", 1295, "Times New Roman"},
    {"language_arabic.xml", "license_arabic", "Arabic", "ar", "en_US", 1195, "Times New Roman"},
    {"language_italiano.xml", "license_italiano", "Italiano", "it", "en_US", 1345, "Times New Roman"},
    {"language_chinesetrad.xml", "license_chinesetrad", "ChineseTrad", "zhtw", "zh_TW", 1095, "Microsoft YaHei"},
    {"language_korean.xml", "license_korean", "Korean", "ko", "en_US", 1175, "batang"},
    {"language_nederland.xml", "license_nederlands", "Nederlands", "nl", "en_US", 1485, "Microsoft YaHei"},
    {"language_indonesian.xml", "license_indonesian", "Indonesian", "id", "en_US", 1370, "Microsoft YaHei"},
    {"language_turkish.xml", "license_turkish", "Turkish", "tr", "en_US", 1370, "Microsoft YaHei"},
    {"language_hindi.xml", "license_hindi", "Hindi", "hi", "en_US", 1370, "Microsoft YaHei"},
    {"language_thai.xml", "license_thai", "Thai", "th", "en_US", 1175, "Microsoft YaHei"},
    {"language_malay.xml", "license_malay", "Malay", "my", "en_US", 1410, "Microsoft YaHei"},
    {"language_swedish.xml", "license_swedish", "Swedish", "se", "en_US", 1410, "Microsoft YaHei"},
    {"language_czech.xml", "license_czech", "Czech", "cz", "en_US", 1410, "Microsoft YaHei"},
}};

// One region name can stand under several languages: 4105 is Canada with index 0, 3084 is Canada
// with index 5.
struct RegionEntry {
  platform::LangId langId;
  const char* region;
  int index;
};

// A LANGID holds the primary language in its low ten bits and the sublanguage above them: 2058 is
// 2 * 1024 + 10, Spanish as used in Mexico. Matching is on the whole id, so each sublanguage needs
// its own row or it is treated as unknown.
constexpr RegionEntry kRegions[] = {
    {1033, "America", 0}, {2057, "Britain", 0}, {3081, "Australia", 0}, {4105, "Canada", 0},
    {5129, "New Zealand", 0}, {6153, "Ireland", 0}, {7177, "S. Africa", 0}, {8201, "Jamaica", 0},
    {9225, "Caribbean", 0}, {10249, "Belize", 0}, {11273, "Trinidad", 0},
    {1041, "Japan", 1},
    {2052, "China", 2},
    {1034, "Spain", 3}, {3082, "Spain", 3}, {2058, "Mexico", 3}, {4106, "Guatemala", 3}, {5130, "Costa Rica", 3},
    {6154, "Panama", 3}, {7178, "Dominican Republic", 3}, {8202, "Venezuela", 3}, {9226, "Columbia", 3},
    {10250, "Peru", 3}, {11274, "Argentina", 3}, {12298, "Ecuador", 3}, {13322, "Chile", 3},
    {14346, "Uruguay", 3}, {15370, "Paraguay", 3}, {16394, "bolivia", 3}, {17418, "Salvatore", 3},
    {18442, "Honduras", 3}, {19466, "Nicaragua", 3}, {20490, "Puerto Rico", 3},
    {1031, "Germany", 4}, {2055, "Switzerland", 4}, {3079, "Austria", 4}, {4103, "Luxembourg", 4},
    {5127, "Liechtenstein", 4},
    {1036, "France", 5}, {2060, "Belgium", 5}, {3084, "Canada", 5}, {4108, "Switzerland", 5},
    {5132, "Luxembourg", 5},
    {1049, "Russia", 6},
    {1046, "Brazil", 7}, {2070, "Portugal", 7},
    {1025, "Arab", 8},
    {1040, "Italy", 9}, {2064, "Swiss", 9},
    {1028, "Taiwan", 10}, {3076, "HongKong", 10},
    {1042, "Korea", 11}, {2066, "Korea (Johab)", 11},
    {1043, "Dutch (Standard)", 12}, {2067, "Dutch (Belgian)", 12},
    {1057, "Indonesia (Bahasa)", 13},
    {1055, "Turkey", 14},
    {1081, "India", 15},
    {1054, "Thailand", 16},
    {1086, "Malaysia", 17}, {2110, "Brunei Darussalam", 17},
    {1053, "Sweden", 18}, {2077, "Finland", 18},
    {1029, "Czech Republic", 19},
};

constexpr int kChinaSites[] = {118, 127, 133, 54, 93, 290};
// Must stay the position of the "zh_CN" row. Traditional Chinese, at index 10, does not get the
// special height.
constexpr int kChineseIndex = 2;
constexpr int kChinaSiteChineseHeight = 1900;
constexpr int kOutsideTableHeight = 1765;

bool inTable(int index) { return index >= 0 && index < kLanguageCount; }

}  // namespace

// The reference points into constant data and stays valid for the whole run.
const LanguageInfo& languageInfo(int index) { return kLanguages[inTable(index) ? index : 0]; }

std::string languageFilePath(int index) { return std::string("language/") + languageInfo(index).languageFile; }

bool isChinaSite(int siteId) {
  for (int site : kChinaSites) {
    if (site == siteId) return true;
  }
  return false;
}

int licenceHeight(int index, int siteId) {
  // This test has to come first because the last line indexes the table directly. It also keeps
  // such an index from being treated as English: 20 gives 1765, not the 1370 of row 0.
  if (!inTable(index)) return kOutsideTableHeight;
  // Index 2 with site 118 gives 1900; with a site not listed it gives the table's 1095.
  if (index == kChineseIndex && isChinaSite(siteId)) return kChinaSiteChineseHeight;
  return kLanguages[index].licenceHeight;
}

DetectedLanguage languageForLangId(platform::LangId langId) {
  for (const RegionEntry& entry : kRegions) {
    if (entry.langId == langId) return {entry.region, entry.index};
  }
  // An unlisted id keeps its number in the region text, so 1045 gives "Unknown--1045" with the
  // English index.
  return {"Unknown--" + std::to_string(langId), 0};
}

// The string_view makes this compare characters; comparing the plain pointers would compare
// addresses. An index outside the table reads as English and gives false.
bool isRightToLeft(int index) { return std::string_view(languageInfo(index).innoValue) == "ar"; }

}  // namespace tables
