/*
 * Checks how the user's language name is found in two steps: a POSIX locale name becomes a numeric
 * language identifier, and the identifier becomes a "Language_Region" text from a table. The steps
 * are tested alone with fixed inputs, then chained, and at last driven from the locale environment
 * variables. Neither step fails on odd input: a malformed locale falls back to American English,
 * and an identifier outside the table is spelled in hexadecimal.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/linux/posix_locale.h"
#include "support/scoped_environment.h"
#include "system/ui_language_name.h"

namespace {

using FuntionImpl::uiLanguageNameFor;
using platform::linux_os::langIdFromPosixLocale;

TEST(UiLanguageName, NamesFromTheTable) {
  // An identifier holds the language in its low ten bits and the regional variant above them: 2058
  // is 2 * 1024 + 10, Spanish in variant 2. The fallback text is padded to four lower-case digits
  // and keeps the underscore, so 1 gives 0x0001_0x0001.
  struct Case {
    std::uint16_t langId;
    const char* name;
  } cases[] = {
      {0, "Neutral_Neutral"},
      {1024, "Default_Default"},
      {1025, "Arabic_Saudi Arabia"},
      {1033, "English_United States"},
      {1044, "Norwegian_Norway (Bokm?l)"},
      {1071, "Macedonian (FYROM)_Macedonian (FYROM)"},
      {2058, "Spanish_Mexico"},
      {2074, "Serbian_Serbia (Latin)"},
      {2087, "Classic Lithuanian_Lithuania"},
      {14337, "Arabic_U.A.E."},
      {20490, "Spanish_Puerto Rico"},
      // Not listed: the identifier in hexadecimal, twice.
      {1047, "0x0417_0x0417"},
      {16393, "0x4009_0x4009"},
      {1, "0x0001_0x0001"},
      {65535, "0xffff_0xffff"},
  };
  for (const auto& c : cases) EXPECT_EQ(uiLanguageNameFor(c.langId), c.name) << c.langId;
}

TEST(UiLanguageName, TableHas142EntriesBesidesDefaultAllPlainAscii) {
  const auto names = FuntionImpl::languageNames();
  // 1024 is the Default_Default entry, left out of the count.
  EXPECT_EQ(std::count_if(names.begin(), names.end(), [](const auto& entry) { return entry.langId != 1024; }), 142);
  for (const auto& entry : names) {
    // The underscore is what separates language from region; the event reporter's tests expect a
    // name without one to be reported as Unknown for both.
    EXPECT_NE(entry.name.find('_'), std::string_view::npos) << entry.langId;
    EXPECT_TRUE(std::all_of(entry.name.begin(), entry.name.end(), [](char c) { return c >= 0x20 && c < 0x7f; }))
        << entry.langId;
  }
}

TEST(PosixLocale, MapsToTheLanguageIdentifier) {
  // Two fallbacks must stay apart: text that is not shaped like a locale, such as "e", gives 1033,
  // while a well-formed but unlisted language such as "tlh" gives 0x1000. A known language in an
  // unlisted region keeps its language: es_419 gives 3082, the same as plain es. A script changes
  // only the variant: sr_RS is 3 * 1024 + 26 = 3098 and sr_RS@latin is 2 * 1024 + 26 = 2074.
  struct Case {
    const char* locale;
    std::uint16_t langId;
  } cases[] = {
      // The C locale and anything that is not a locale name speak American English.
      {"C", 1033}, {"POSIX", 1033}, {"C.UTF-8", 1033}, {"", 1033}, {"_", 1033}, {"@", 1033},
      {".", 1033}, {"1234", 1033}, {"e", 1033}, {"engl_US", 1033}, {"\xff\xfe", 1033}, {"é_FR", 1033},
      // language_TERRITORY.codeset@modifier in its shapes.
      {"es_MX.UTF-8", 2058}, {"es_MX", 2058}, {"es_MX.utf8", 2058}, {"ES_mx", 2058}, {"es-MX", 2058},
      {"en_US.UTF-8", 1033}, {"en_GB.ISO-8859-1", 2057}, {"de_DE@euro", 1031}, {"de_AT.UTF-8@euro", 3079},
      {"fr_CA", 3084}, {"pt_BR", 1046}, {"pt_PT", 2070}, {"zh_CN.GB18030", 2052}, {"zh_TW.Big5", 1028},
      {"zh_HK", 3076}, {"ja_JP.eucJP", 1041}, {"ko_KR", 1042}, {"ru_RU.KOI8-R", 1049}, {"ar_AE", 14337},
      {"nl_BE", 2067}, {"sv_FI", 2077}, {"ms_BN", 2110}, {"ur_IN", 2080}, {"en_IN", 16393}, {"es_US", 21514},
      {"nb_NO", 1044}, {"nn_NO", 2068}, {"no_NO", 1044}, {"he_IL", 1037}, {"iw_IL", 1037}, {"kok_IN", 1111},
      {"ca_ES@valencia", 2051}, {"rm_CH", 1047},
      // Scripts: Serbian is Cyrillic unless it says Latin; Uzbek and Azeri the other way round.
      {"sr_RS@latin", 2074}, {"sr_RS", 3098}, {"sr_RS.UTF-8@latin", 2074}, {"sr@latin", 2074}, {"sr_ME", 3098},
      {"sr_Latn_RS", 2074}, {"sr-Cyrl-RS", 3098}, {"uz_UZ", 1091}, {"uz_UZ@cyrillic", 2115},
      {"az_AZ@cyrillic", 2092}, {"az_AZ", 1068},
      // A language alone, or in a region without its own identifier: the language's usual one.
      {"es", 3082}, {"de", 1031}, {"zh", 2052}, {"en_NG", 1033}, {"fr_SN", 1036}, {"es_419", 3082},
      {"de_XX.UTF-8", 1031}, {"it_CH_extra_parts", 2064},
      // A well-formed language without an identifier.
      {"xx_YY", 0x1000}, {"tlh", 0x1000}, {"qya_XX.UTF-8", 0x1000},
  };
  for (const auto& c : cases) EXPECT_EQ(langIdFromPosixLocale(c.locale), c.langId) << '"' << c.locale << '"';
}

TEST(PosixLocale, UsualLocalesReachNamesOfTheList) {
  // A user's locale should mostly reach a name of the installer's list.
  for (const char* locale : {"en_US", "es_MX", "sr_RS@latin", "ar_QA", "zh_MO", "mn_MN", "dv_MV", "syr_SY"}) {
    // Only the hexadecimal fallback contains "0x" here, so its absence shows that the table
    // supplied the name.
    EXPECT_EQ(uiLanguageNameFor(langIdFromPosixLocale(locale)).find("0x"), std::string::npos) << locale;
  }
}

TEST(PosixLocale, MessagesLocaleFollowsPosixPrecedence) {
  testing_support::ScopedEnvironment env;
  // All three variables are cleared so that the machine's own locale cannot decide the result.
  env.unset("LC_ALL").unset("LC_MESSAGES").unset("LANG");
  EXPECT_EQ(platform::linux_os::messagesLocaleName(), "C");
  EXPECT_EQ(FuntionImpl::uiLanguageName(), "English_United States");

  // From here on the variables pile up: the earlier ones stay set, so a changed answer shows that
  // the newer one outranks them.
  env.set("LANG", "de_DE.UTF-8");
  EXPECT_EQ(FuntionImpl::uiLanguageName(), "German_Germany");
  // LANG still says German, so Spanish proves that LC_MESSAGES comes first.
  env.set("LC_MESSAGES", "es_MX.UTF-8");
  EXPECT_EQ(FuntionImpl::uiLanguageName(), "Spanish_Mexico");
  env.set("LC_ALL", "");  // set but empty: does not count
  EXPECT_EQ(FuntionImpl::uiLanguageName(), "Spanish_Mexico");
  // With all three set to different languages, LC_ALL wins.
  env.set("LC_ALL", "fr_CA.UTF-8");
  EXPECT_EQ(FuntionImpl::uiLanguageName(), "French_Canada");
}

}  // namespace
