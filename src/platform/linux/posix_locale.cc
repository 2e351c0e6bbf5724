/*
 * Turns a POSIX locale name into a LangId in three stages. parseLocale() splits the name into
 * lower-case language, region and modifier; langIdFromPosixLocale() then tries these from the most
 * to the least specific combination, and find() looks for an exact row in kLocales for each try.
 * messagesLocaleName() stands apart: it reads the environment, and its result is a name the
 * mapping accepts. The table is constant, so calls share no state that changes.
 */
#include "platform/linux/posix_locale.h"

#include <array>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

namespace platform::linux_os {
namespace {

// One row of the lookup table. The three strings are compared byte for byte with lower-cased
// input, so a row holding an upper-case letter could not be found. The views refer to string
// literals and stay valid for the whole run.
struct LocaleLangId {
  std::string_view language;  // ISO 639, lower case
  std::string_view region;    // ISO 3166, lower case; empty: the language's usual identifier
  std::string_view modifier;  // "latin", "cyrillic" or another POSIX modifier; usually empty
  // A Windows identifier in decimal, with the language in the low ten bits and its variant above
  // them: 1033 is 0x0409 and 2057 is 0x0809, both language 9 (English), variants 1 and 2.
  LangId langId;
};

// Each language's row without region comes first and names its usual identifier.
constexpr auto kLocales = std::to_array<LocaleLangId>({
    {"af", "", "", 1078}, {"af", "za", "", 1078},
    {"am", "", "", 1118}, {"am", "et", "", 1118},
    {"ar", "", "", 1025}, {"ar", "sa", "", 1025}, {"ar", "iq", "", 2049}, {"ar", "eg", "", 3073},
    {"ar", "ly", "", 4097}, {"ar", "dz", "", 5121}, {"ar", "ma", "", 6145}, {"ar", "tn", "", 7169},
    {"ar", "om", "", 8193}, {"ar", "ye", "", 9217}, {"ar", "sy", "", 10241}, {"ar", "jo", "", 11265},
    {"ar", "lb", "", 12289}, {"ar", "kw", "", 13313}, {"ar", "ae", "", 14337}, {"ar", "bh", "", 15361},
    {"ar", "qa", "", 16385},
    {"as", "", "", 1101}, {"as", "in", "", 1101},
    {"az", "", "", 1068}, {"az", "az", "", 1068}, {"az", "", "latin", 1068}, {"az", "", "cyrillic", 2092},
    {"ba", "", "", 1133}, {"ba", "ru", "", 1133},
    {"be", "", "", 1059}, {"be", "by", "", 1059},
    {"bg", "", "", 1026}, {"bg", "bg", "", 1026},
    {"bn", "", "", 1093}, {"bn", "in", "", 1093}, {"bn", "bd", "", 2117},
    {"bo", "", "", 1105}, {"bo", "cn", "", 1105},
    {"br", "", "", 1150}, {"br", "fr", "", 1150},
    {"bs", "", "", 5146}, {"bs", "ba", "", 5146}, {"bs", "", "latin", 5146}, {"bs", "", "cyrillic", 8218},
    {"ca", "", "", 1027}, {"ca", "es", "", 1027}, {"ca", "", "valencia", 2051},
    {"cs", "", "", 1029}, {"cs", "cz", "", 1029},
    {"cy", "", "", 1106}, {"cy", "gb", "", 1106},
    {"da", "", "", 1030}, {"da", "dk", "", 1030},
    {"de", "", "", 1031}, {"de", "de", "", 1031}, {"de", "ch", "", 2055}, {"de", "at", "", 3079},
    {"de", "lu", "", 4103}, {"de", "li", "", 5127},
    {"dv", "", "", 1125}, {"dv", "mv", "", 1125},
    {"el", "", "", 1032}, {"el", "gr", "", 1032},
    {"en", "", "", 1033}, {"en", "us", "", 1033}, {"en", "gb", "", 2057}, {"en", "au", "", 3081},
    {"en", "ca", "", 4105}, {"en", "nz", "", 5129}, {"en", "ie", "", 6153}, {"en", "za", "", 7177},
    {"en", "jm", "", 8201}, {"en", "bz", "", 10249}, {"en", "tt", "", 11273}, {"en", "zw", "", 12297},
    {"en", "ph", "", 13321}, {"en", "hk", "", 15369}, {"en", "in", "", 16393}, {"en", "my", "", 17417},
    {"en", "sg", "", 18441},
    {"es", "", "", 3082}, {"es", "es", "", 3082}, {"es", "mx", "", 2058}, {"es", "gt", "", 4106},
    {"es", "cr", "", 5130}, {"es", "pa", "", 6154}, {"es", "do", "", 7178}, {"es", "ve", "", 8202},
    {"es", "co", "", 9226}, {"es", "pe", "", 10250}, {"es", "ar", "", 11274}, {"es", "ec", "", 12298},
    {"es", "cl", "", 13322}, {"es", "uy", "", 14346}, {"es", "py", "", 15370}, {"es", "bo", "", 16394},
    {"es", "sv", "", 17418}, {"es", "hn", "", 18442}, {"es", "ni", "", 19466}, {"es", "pr", "", 20490},
    {"es", "us", "", 21514},
    {"et", "", "", 1061}, {"et", "ee", "", 1061},
    {"eu", "", "", 1069}, {"eu", "es", "", 1069},
    {"fa", "", "", 1065}, {"fa", "ir", "", 1065},
    {"fi", "", "", 1035}, {"fi", "fi", "", 1035},
    {"fil", "", "", 1124}, {"fil", "ph", "", 1124},
    {"fo", "", "", 1080}, {"fo", "fo", "", 1080},
    {"fr", "", "", 1036}, {"fr", "fr", "", 1036}, {"fr", "be", "", 2060}, {"fr", "ca", "", 3084},
    {"fr", "ch", "", 4108}, {"fr", "lu", "", 5132}, {"fr", "mc", "", 6156},
    {"fy", "", "", 1122}, {"fy", "nl", "", 1122},
    {"ga", "", "", 2108}, {"ga", "ie", "", 2108},
    {"gd", "", "", 1169}, {"gd", "gb", "", 1169},
    {"gl", "", "", 1110}, {"gl", "es", "", 1110},
    {"gu", "", "", 1095}, {"gu", "in", "", 1095},
    {"ha", "", "", 1128}, {"ha", "ng", "", 1128},
    {"he", "", "", 1037}, {"he", "il", "", 1037}, {"iw", "", "", 1037},
    {"hi", "", "", 1081}, {"hi", "in", "", 1081},
    {"hr", "", "", 1050}, {"hr", "hr", "", 1050}, {"hr", "ba", "", 4122},
    {"hu", "", "", 1038}, {"hu", "hu", "", 1038},
    {"hy", "", "", 1067}, {"hy", "am", "", 1067},
    {"id", "", "", 1057}, {"id", "id", "", 1057}, {"in", "", "", 1057},
    {"ig", "", "", 1136}, {"ig", "ng", "", 1136},
    {"is", "", "", 1039}, {"is", "is", "", 1039},
    {"it", "", "", 1040}, {"it", "it", "", 1040}, {"it", "ch", "", 2064},
    {"ja", "", "", 1041}, {"ja", "jp", "", 1041},
    {"ka", "", "", 1079}, {"ka", "ge", "", 1079},
    {"kk", "", "", 1087}, {"kk", "kz", "", 1087},
    {"km", "", "", 1107}, {"km", "kh", "", 1107},
    {"kn", "", "", 1099}, {"kn", "in", "", 1099},
    {"ko", "", "", 1042}, {"ko", "kr", "", 1042},
    {"kok", "", "", 1111}, {"kok", "in", "", 1111},
    {"ky", "", "", 1088}, {"ky", "kg", "", 1088},
    {"lb", "", "", 1134}, {"lb", "lu", "", 1134},
    {"lo", "", "", 1108}, {"lo", "la", "", 1108},
    {"lt", "", "", 1063}, {"lt", "lt", "", 1063},
    {"lv", "", "", 1062}, {"lv", "lv", "", 1062},
    {"mi", "", "", 1153}, {"mi", "nz", "", 1153},
    {"mk", "", "", 1071}, {"mk", "mk", "", 1071},
    {"ml", "", "", 1100}, {"ml", "in", "", 1100},
    {"mn", "", "", 1104}, {"mn", "mn", "", 1104},
    {"mr", "", "", 1102}, {"mr", "in", "", 1102},
    {"ms", "", "", 1086}, {"ms", "my", "", 1086}, {"ms", "bn", "", 2110},
    {"mt", "", "", 1082}, {"mt", "mt", "", 1082},
    {"nb", "", "", 1044}, {"nb", "no", "", 1044}, {"no", "", "", 1044},
    {"ne", "", "", 1121}, {"ne", "np", "", 1121},
    {"nl", "", "", 1043}, {"nl", "nl", "", 1043}, {"nl", "be", "", 2067},
    {"nn", "", "", 2068}, {"nn", "no", "", 2068},
    {"oc", "", "", 1154}, {"oc", "fr", "", 1154},
    {"or", "", "", 1096}, {"or", "in", "", 1096},
    {"pa", "", "", 1094}, {"pa", "in", "", 1094},
    {"pl", "", "", 1045}, {"pl", "pl", "", 1045},
    {"ps", "", "", 1123}, {"ps", "af", "", 1123},
    {"pt", "", "", 1046}, {"pt", "br", "", 1046}, {"pt", "pt", "", 2070},
    {"rm", "", "", 1047}, {"rm", "ch", "", 1047},
    {"ro", "", "", 1048}, {"ro", "ro", "", 1048},
    {"ru", "", "", 1049}, {"ru", "ru", "", 1049},
    {"sa", "", "", 1103}, {"sa", "in", "", 1103},
    {"si", "", "", 1115}, {"si", "lk", "", 1115},
    {"sk", "", "", 1051}, {"sk", "sk", "", 1051},
    {"sl", "", "", 1060}, {"sl", "si", "", 1060},
    {"sq", "", "", 1052}, {"sq", "al", "", 1052},
    // Serbian is written in Cyrillic unless the locale says Latin, as glibc's sr_RS is.
    {"sr", "", "", 3098}, {"sr", "", "cyrillic", 3098}, {"sr", "", "latin", 2074},
    {"sv", "", "", 1053}, {"sv", "se", "", 1053}, {"sv", "fi", "", 2077},
    {"sw", "", "", 1089}, {"sw", "ke", "", 1089},
    {"syr", "", "", 1114}, {"syr", "sy", "", 1114},
    {"ta", "", "", 1097}, {"ta", "in", "", 1097},
    {"te", "", "", 1098}, {"te", "in", "", 1098},
    {"tg", "", "", 1064}, {"tg", "tj", "", 1064},
    {"th", "", "", 1054}, {"th", "th", "", 1054},
    {"tk", "", "", 1090}, {"tk", "tm", "", 1090},
    {"tr", "", "", 1055}, {"tr", "tr", "", 1055},
    {"tt", "", "", 1092}, {"tt", "ru", "", 1092},
    {"uk", "", "", 1058}, {"uk", "ua", "", 1058},
    {"ur", "", "", 1056}, {"ur", "pk", "", 1056}, {"ur", "in", "", 2080},
    // Uzbek and Azeri locales are Latin unless they say Cyrillic.
    {"uz", "", "", 1091}, {"uz", "uz", "", 1091}, {"uz", "", "latin", 1091}, {"uz", "", "cyrillic", 2115},
    {"vi", "", "", 1066}, {"vi", "vn", "", 1066},
    {"xh", "", "", 1076}, {"xh", "za", "", 1076},
    {"yo", "", "", 1130}, {"yo", "ng", "", 1130},
    {"zh", "", "", 2052}, {"zh", "cn", "", 2052}, {"zh", "tw", "", 1028}, {"zh", "hk", "", 3076},
    {"zh", "sg", "", 4100}, {"zh", "mo", "", 5124},
    {"zu", "", "", 1077}, {"zu", "za", "", 1077},
});

// The pieces of one locale name in lower case. An empty region means that no part of the name had
// the shape of one. The strings are owned, so the result does not depend on the text it was parsed
// from.
struct ParsedLocale {
  std::string language;
  std::string region;
  std::string modifier;
};

// Plain ASCII ranges instead of isalpha() and its kin, whose answers depend on the process's own
// locale and which must not be given a negative char.
bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// An empty text passes, so callers check the length as well.
bool allOf(std::string_view text, bool (*test)(char)) {
  for (const char c : text) {
    if (!test(c)) return false;
  }
  return true;
}

std::string lowered(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = lower(c);
  return result;
}

// language[_territory][.codeset][@modifier]; '-' is accepted for '_', and a four-letter
// script between language and territory ("sr_Latn_RS") stands for its modifier.
std::optional<ParsedLocale> parseLocale(std::string_view name) {
  ParsedLocale parsed;
  // The modifier is cut off first because it follows the codeset: "sr_RS.UTF-8@latin" leaves
  // "sr_RS.UTF-8" here and "sr_RS" after the next step.
  if (const auto at = name.find('@'); at != std::string_view::npos) {
    parsed.modifier = lowered(name.substr(at + 1));
    name = name.substr(0, at);
  }
  // Without a dot find() returns npos, and substr() then keeps the whole name.
  name = name.substr(0, name.find('.'));
  std::vector<std::string_view> parts;
  // Splits at each separator, so "zh_Hant-TW" gives "zh", "Hant" and "TW". Even an empty name
  // yields one (empty) part, which is why front() below has something to return.
  while (true) {
    const auto separator = name.find_first_of("_-");
    parts.push_back(name.substr(0, separator));
    if (separator == std::string_view::npos) break;
    name = name.substr(separator + 1);
  }
  const std::string_view language = parts.front();
  // The language code has to be two or three letters. "C" has one and "POSIX" five, so both stop
  // here, and so does an empty name.
  if (language.size() < 2 || language.size() > 3 || !allOf(language, isAsciiLetter)) return std::nullopt;
  parsed.language = lowered(language);
  for (std::size_t i = 1; i < parts.size(); ++i) {
    const std::string_view part = parts[i];
    // A script counts only while no region has been found; in "sr_RS_Latn" the last part is
    // ignored.
    if (part.size() == 4 && allOf(part, isAsciiLetter) && parsed.region.empty()) {
      const std::string script = lowered(part);
      // A modifier given after '@' wins over the script. Scripts other than these two leave the
      // modifier empty, so "zh_Hant_TW" is looked up by its region alone and gives 1028.
      if (parsed.modifier.empty()) parsed.modifier = script == "latn" ? "latin" : script == "cyrl" ? "cyrillic" : "";
    } else if (parsed.region.empty() &&
               ((part.size() == 2 && allOf(part, isAsciiLetter)) || (part.size() == 3 && allOf(part, isAsciiDigit)))) {
      // The first part of two letters or three digits is the region, and parts of any other shape
      // are skipped instead of failing the parse. The table has no numeric regions, so "es_419"
      // parses with region "419" but ends at the plain "es" row, 3082.
      parsed.region = lowered(part);
    }
  }
  return parsed;
}

// All three fields have to match exactly. An empty argument is no wildcard: it matches only rows
// where that field is empty too. The fallback from specific to general is therefore the caller's
// work.
std::optional<LangId> find(std::string_view language, std::string_view region, std::string_view modifier) {
  for (const auto& entry : kLocales) {
    if (entry.language == language && entry.region == region && entry.modifier == modifier) return entry.langId;
  }
  return std::nullopt;
}

}  // namespace

std::string messagesLocaleName() {
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    // The value is copied into the returned string, so a later change to the environment does not
    // reach the caller.
    if (value != nullptr && *value != '\0') return value;
  }
  return "C";
}

LangId langIdFromPosixLocale(std::string_view locale) {
  const auto parsed = parseLocale(locale);
  // "C" and "POSIX" do not parse as a language either.
  if (!parsed) return kLangIdEnglishUnitedStates;
  const auto& [language, region, modifier] = *parsed;
  // The most specific row first; a script modifier outweighs the region ("az_AZ@cyrillic").
  for (const auto& [wantedRegion, wantedModifier] :
       {std::pair{region, modifier}, std::pair{std::string(), modifier}, std::pair{region, std::string()},
        std::pair{std::string(), std::string()}}) {
    // For "az_AZ@cyrillic" no row has both region and modifier, and the second try, the modifier
    // alone, gives 2092; were the region tried before it, the Latin row 1068 would answer.
    // "de_DE@euro" misses twice, as no row knows that modifier, and the third try finds "de" with
    // "de", 1031.
    if (const auto found = find(language, wantedRegion, wantedModifier)) return *found;
  }
  // Reached only when the language has no row at all, as with "wo_SN": each language in the table
  // has a row with empty region and modifier, which the last try finds. A new language needs such
  // a row too.
  return kLangIdCustomUnspecified;
}

}  // namespace platform::linux_os
