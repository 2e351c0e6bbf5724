/*
 * Checks how a Windows language id becomes a region and a text index, how tall the licence text
 * is, how page texts are read from the skin archive, and where the chosen language is written for
 * the product. The first three tests are plain lookups. The registry tests share a fixture that
 * points the registry at a temporary directory, so a value written by one call can be read back,
 * or overwritten, later in the same test.
 */
#include <gtest/gtest.h>

#include "platform/registry.h"
#include "skinkit/zip_archive.h"
#include "support/scoped_environment.h"
#include "support/temp_dir.h"
#include "wayloft_skin_zip.h"
#include "tables/language_table.h"
#include "window/language_texts.h"
#include "window/product_language.h"

namespace window {
namespace {

TEST(LanguageTableTest, LangIdsGiveRegionAndIndex) {
  // An id without a known region still gets a usable answer: 16393 gives a region text that keeps
  // the number and index 0, the same index as 1033.
  struct Case {
    platform::LangId langId;
    const char* region;
    int index;
  } cases[] = {
      {2058, "Mexico", 3}, {1043, "Dutch (Standard)", 12}, {16393, "Unknown--16393", 0},
      {1033, "America", 0}, {3076, "HongKong", 10}, {1029, "Czech Republic", 19},
  };
  for (const Case& c : cases) {
    tables::DetectedLanguage detected = tables::languageForLangId(c.langId);
    EXPECT_EQ(detected.region, c.region) << c.langId;
    EXPECT_EQ(detected.index, c.index) << c.langId;
  }
}

// For index 2 the second argument changes the height: 290 gives 1900 and 336 gives 1095. Index 10
// gives 1095 even with 290.
TEST(LanguageTableTest, LicenceHeights) {
  EXPECT_EQ(tables::licenceHeight(2, 290), 1900);
  EXPECT_EQ(tables::licenceHeight(2, 336), 1095);
  EXPECT_EQ(tables::licenceHeight(10, 290), 1095);
  EXPECT_EQ(tables::licenceHeight(0, 290), 1370);
  EXPECT_EQ(tables::licenceHeight(20, 1), 1765);
  // An index below the table falls back to the en_US entry, so callers get a valid record for -1.
  EXPECT_STREQ(tables::languageInfo(-1).productKey, "en_US");
}

TEST(LanguageTextsTest, ReadsTheSkinsFilesAndAnswersEmptyForWhatIsMissing) {
  LanguageTexts texts(std::make_shared<skinkit::ZipArchive>(wayloft_skin_zip()));
  EXPECT_EQ(texts.GetLanguageText("message_page", "YesText", 0), "Yes");
  EXPECT_EQ(texts.GetLanguageText("install_page", "space_free", 0), "Space available : %.1fGB");
  EXPECT_EQ(texts.GetLanguageText("message_page", "NoSuchKey", 0), "");
  EXPECT_EQ(texts.GetLanguageText("no_page", "YesText", 0), "");
  EXPECT_EQ(texts.pageLabels("install_page", 4).size(), 23u);
  EXPECT_EQ(texts.pageLabels("message_page", 19).size(), 30u);

  // A null archive is allowed: lookups then answer with the same empty text as for an unknown key
  // or page.
  LanguageTexts nothing(nullptr);
  EXPECT_EQ(nothing.GetLanguageText("message_page", "YesText", 0), "");
}

class ProductLanguageTest : public ::testing::Test {
 protected:
  ProductLanguageTest() { env.set("WAYLOFT_REGISTRY_DIR", registry.path().string()); }
  // Declared before the environment, so the directory is destroyed after it.
  testing_support::TempDir registry;
  testing_support::ScopedEnvironment env;
};

// The number in the first argument selects the key, the value name and the spelling. For 104 index
// 2 is written as the word Chinese and index 3 as English, while 113 and 114 write locale codes
// into Lang.
TEST_F(ProductLanguageTest, WritesWhereTheBuildsProductReads) {
  const platform::RegistryKeyPath other{platform::RegistryRoot::CurrentUser, "Software\\Corvane\\Lumen"};
  EXPECT_TRUE(WriteProductLanguage(104, 2, "Wayloft"));
  EXPECT_EQ(platform::readRegistryString(other, "kCurrentLanguage"), "Chinese");
  EXPECT_TRUE(WriteProductLanguage(104, 3, "Wayloft"));
  EXPECT_EQ(platform::readRegistryString(other, "kCurrentLanguage"), "English");

  const platform::RegistryKeyPath wayloft{platform::RegistryRoot::CurrentUser, kProductLanguageKey};
  EXPECT_TRUE(WriteProductLanguage(114, 8, "Wayloft"));
  EXPECT_EQ(platform::readRegistryString(wayloft, "Lang"), "en_US");
  EXPECT_TRUE(WriteProductLanguage(113, 1, "Wayloft"));
  EXPECT_EQ(platform::readRegistryString(wayloft, "Lang"), "ja_JP");
}

TEST_F(ProductLanguageTest, InnoValueUnderTheUninstallKey) {
  // No uninstall key at all: nothing is written.
  EXPECT_FALSE(WriteProductLanguage(116, 10, "Wayloft"));

  // The marker's content doesn't matter; writing it makes the uninstall key exist, which lets the
  // same call that failed above succeed.
  ASSERT_TRUE(platform::writeRegistryString({platform::RegistryRoot::LocalMachine,
                                             "SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall",
                                             platform::RegistryView::Registry64},
                                            "marker", "1"));
  EXPECT_TRUE(WriteProductLanguage(116, 10, "Wayloft"));
  EXPECT_EQ(platform::readRegistryString(
                {platform::RegistryRoot::LocalMachine,
                 "SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{Wayloft}_is1",
                 platform::RegistryView::Registry64},
                "Inno Setup: Language"),
            "zhtw");
  // Japanese is always "ja" here.
  EXPECT_TRUE(WriteProductLanguage(118, 1, "Wayloft"));
  EXPECT_EQ(platform::readRegistryString(
                {platform::RegistryRoot::LocalMachine,
                 "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{Wayloft}_is1"},
                "Inno Setup: Language"),
            "ja");
}

}  // namespace
}  // namespace window
