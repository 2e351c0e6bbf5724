/*
 * Turns a 16-bit Windows language identifier into text of the form language_region. uiLanguageName
 * takes the user's identifier from the platform and hands it to uiLanguageNameFor, which searches
 * a fixed table by binary search and falls back to the identifier in hexadecimal. The search
 * relies on the table's order, which is checked while compiling. The table is constant, so lookups
 * share no changing state.
 */
#include "system/ui_language_name.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "platform/ui_language.h"

namespace FuntionImpl {
namespace {

// The English language and country or region names of the classic language-identifier
// list, sorted by identifier.
constexpr auto kLanguageNames = std::to_array<LanguageName>({
    {0, "Neutral_Neutral"},
    {1024, "Default_Default"},
    {1025, "Arabic_Saudi Arabia"},
    {1026, "Bulgarian_Bulgaria"},
    {1027, "Catalan_Spain"},
    {1028, "Chinese_Taiwan"},
    {1029, "Czech_Czech Republic"},
    {1030, "Danish_Denmark"},
    {1031, "German_Germany"},
    {1032, "Greek_Greece"},
    {1033, "English_United States"},
    {1034, "Spanish_Spain (Traditional sort)"},
    {1035, "Finnish_Finland"},
    {1036, "French_France"},
    {1037, "Hebrew_Israel"},
    {1038, "Hungarian_Hungary"},
    {1039, "Icelandic_Iceland"},
    {1040, "Italian_Italy"},
    {1041, "Japanese_Japan"},
    {1042, "Korean_Korea"},
    {1043, "Dutch_Netherlands"},
    {1044, "Norwegian_Norway (Bokm?l)"},
    {1045, "Polish_Poland"},
    {1046, "Portuguese_Brazil"},
    {1048, "Romanian_Romania"},
    {1049, "Russian_Russia"},
    {1050, "Croatian_Croatia"},
    {1051, "Slovak_Slovakia"},
    {1052, "Albanian_Albania"},
    {1053, "Swedish_Sweden"},
    {1054, "Thai_Thailand"},
    {1055, "Turkish_Turkey"},
    {1056, "Urdu_Pakistan"},
    {1057, "Indonesian_Indonesia (Bahasa)"},
    {1058, "Ukrainian_Ukraine"},
    {1059, "Belarusian_Belarus"},
    {1060, "Slovenian_Slovenia"},
    {1061, "Estonian_Estonia"},
    {1062, "Latvian_Latvia"},
    {1063, "Lithuanian_Lithuania"},
    {1065, "Farsi_Iran"},
    {1066, "Vietnamese_Viet Nam"},
    {1067, "Armenian_Armenia"},
    {1068, "Azeri_Azerbaijan (Latin)"},
    {1069, "Basque_Spain"},
    {1071, "Macedonian (FYROM)_Macedonian (FYROM)"},
    {1078, "Afrikaans_South Africa"},
    {1079, "Georgian_Georgia"},
    {1080, "Faeroese_Faeroe Islands"},
    {1081, "Hindi_India"},
    {1086, "Malay_Malaysia"},
    {1087, "Kazakh_Kazakstan"},
    {1088, "Kyrgyz_Kyrgyzstan"},
    {1089, "Swahili_Kenya"},
    {1091, "Uzbek_Uzbekistan (Latin)"},
    {1092, "Tatar_Tatarstan"},
    {1093, "Bengali_India"},
    {1094, "Punjabi_India (Gurmukhi script)"},
    {1095, "Gujarati_India"},
    {1096, "Oriya_India"},
    {1097, "Tamil_India"},
    {1098, "Telugu_India (Telugu script)"},
    {1099, "Kannada_India (Kannada script)"},
    {1100, "Malayalam_India"},
    {1101, "Assamese_India"},
    {1102, "Marathi_India"},
    {1103, "Sanskrit_India"},
    {1104, "Mongolian (Cyrillic)_Mongolia"},
    {1110, "Galician_Spain"},
    {1111, "Konkani_India"},
    {1114, "Syriac_Syria"},
    {1125, "Divehi_Maldives"},
    {2049, "Arabic_Iraq"},
    {2052, "Chinese_PRC"},
    {2055, "German_Switzerland"},
    {2057, "English_United Kingdom"},
    {2058, "Spanish_Mexico"},
    {2060, "French_Belgium"},
    {2064, "Italian_Switzerland"},
    {2067, "Dutch_Belgium"},
    {2068, "Norwegian_Norway (Nynorsk)"},
    {2070, "Portuguese_Portugal"},
    {2074, "Serbian_Serbia (Latin)"},
    {2077, "Swedish_Finland"},
    {2080, "Urdu_India"},
    {2087, "Classic Lithuanian_Lithuania"},
    {2092, "Azeri_Azerbaijan (Cyrillic)"},
    {2110, "Malay_Brunei Darussalam"},
    {2115, "Uzbek_Uzbekistan (Cyrillic)"},
    {3073, "Arabic_Egypt"},
    {3076, "Chinese_Hong Kong SAR"},
    {3079, "German_Austria"},
    {3081, "English_Australia"},
    {3082, "Spanish_Spain (International sort)"},
    {3084, "French_Canada"},
    {3098, "Serbian_Serbia (Cyrillic)"},
    {4097, "Arabic_Libya"},
    {4100, "Chinese_Singapore"},
    {4103, "German_Luxembourg"},
    {4105, "English_Canada"},
    {4106, "Spanish_Guatemala"},
    {4108, "French_Switzerland"},
    {5121, "Arabic_Algeria"},
    {5124, "Chinese_Macao SAR"},
    {5127, "German_Liechtenstein"},
    {5129, "English_New Zealand"},
    {5130, "Spanish_Costa Rica"},
    {5132, "French_Luxembourg"},
    {6145, "Arabic_Morocco"},
    {6153, "English_Ireland"},
    {6154, "Spanish_Panama"},
    {6156, "French_Monaco"},
    {7169, "Arabic_Tunisia"},
    {7177, "English_South Africa"},
    {7178, "Spanish_Dominican Republic"},
    {8193, "Arabic_Oman"},
    {8201, "English_Jamaica"},
    {8202, "Spanish_Venezuela"},
    {9217, "Arabic_Yemen"},
    {9225, "English_Caribbean"},
    {9226, "Spanish_Colombia"},
    {10241, "Arabic_Syria"},
    {10249, "English_Belize"},
    {10250, "Spanish_Peru"},
    {11265, "Arabic_Jordan"},
    {11273, "English_Trinidad"},
    {11274, "Spanish_Argentina"},
    {12289, "Arabic_Lebanon"},
    {12297, "English_Zimbabwe"},
    {12298, "Spanish_Ecuador"},
    {13313, "Arabic_Kuwait"},
    {13321, "English_Philippines"},
    {13322, "Spanish_Chile"},
    {14337, "Arabic_U.A.E."},
    {14346, "Spanish_Uruguay"},
    {15361, "Arabic_Bahrain"},
    {15370, "Spanish_Paraguay"},
    {16385, "Arabic_Qatar"},
    {16394, "Spanish_Bolivia"},
    {17418, "Spanish_El Salvador"},
    {18442, "Spanish_Honduras"},
    {19466, "Spanish_Nicaragua"},
    {20490, "Spanish_Puerto Rico"},
});

// Compares each entry with the one before it. An identifier holds the primary language in its low
// 10 bits and the sublanguage above them, so numeric order does not keep a language together:
// English stands at 1033, 2057 and 3081, with other languages between. A new entry belongs at its
// number, not beside its language.
constexpr bool sortedAndUnique() {
  for (std::size_t i = 1; i < kLanguageNames.size(); ++i) {
    // Equality fails too: of two entries with the same identifier, the search would find only the
    // first, and the second name could not be reached.
    if (kLanguageNames[i - 1].langId >= kLanguageNames[i].langId) return false;
  }
  return true;
}
// An entry put in the wrong place stops the build here, rather than making some lookups miss at
// run time.
static_assert(sortedAndUnique(), "kLanguageNames must be sorted by identifier");

}  // namespace

// The span refers to the table itself, which has static storage, so it stays valid for the whole
// run and the caller owns nothing.
std::span<const LanguageName> languageNames() { return kLanguageNames; }

// Gives a non-empty text for every identifier, listed or not. 1033 is in the table and gives
// "English_United States"; 1047 is not and gives "0x0417_0x0417".
std::string uiLanguageNameFor(std::uint16_t langId) {
  // Finds the first entry whose identifier is not below langId, which is not yet a match: for 1047
  // it stops at 1048, and for anything above 20490 it returns the end.
  const auto found = std::lower_bound(kLanguageNames.begin(), kLanguageNames.end(), langId,
                                      [](const LanguageName& entry, std::uint16_t id) { return entry.langId < id; });
  // The end test must come first, because the end iterator may not be dereferenced.
  if (found != kLanguageNames.end() && found->langId == langId) return std::string(found->name);
  // "0x", four digits and the terminating zero take 7 bytes; a 16-bit identifier never needs a
  // fifth digit.
  char hex[8];
  std::snprintf(hex, sizeof hex, "0x%.4x", static_cast<unsigned>(langId));
  // The number stands in for both the language and the region, so the text keeps the underscore
  // form of the table's names. The first operand has to be a std::string, since two character
  // pointers cannot be added.
  return std::string(hex) + "_" + hex;
}

// Asks the platform anew on each call; nothing is cached here.
std::string uiLanguageName() { return uiLanguageNameFor(platform::userDefaultUiLanguage()); }

}  // namespace FuntionImpl
