// Every character the skin shows has a glyph in the installed fonts: the texts of every
// language file, the licences, the language list, in the skin's font and, for the carousel
// captions, in the caption font of their language.
#include "skin_fixture.h"
#include "skinkit/controls/combo.h"
#include "glyph_checks.h"

namespace {

using namespace skinreview;

constexpr const char* kSkinFamily = "Microsoft YaHei";

TEST_F(SkinTest, EveryLanguageFileTextHasGlyphs) {
  for (const Language& language : languages()) {
    SCOPED_TRACE(language.name);
    LanguageTexts language_texts = texts(language);
    int checked = 0;
    for (const char* page : {"install_page", "message_page"}) {
      for (const auto& [key, text] : language_texts.page(page)) {
        ++checked;
        EXPECT_EQ(unknownGlyphs(text, kSkinFamily, 13, false), 0) << page << "/" << key << ": " << text;
        EXPECT_EQ(unknownGlyphs(text, kSkinFamily, 13, true), 0) << page << "/" << key << " (bold): " << text;
        if (key.rfind("anima_text_", 0) == 0) {
          EXPECT_EQ(unknownGlyphs(text, language.captionFamily, 15, true), 0) << key << ": " << text;
        }
      }
    }
    EXPECT_EQ(checked, 23 + 30);
  }
}

TEST_F(SkinTest, EveryLicenceHasGlyphs) {
  auto w = makeMainWindow(app, MainScene::Licence, languages().front(), texts(languages().front()));
  for (const Language& language : languages()) {
    const std::string& licence = w->findControl(language.licenceControl)->text();
    EXPECT_GT(licence.size(), 1000u) << language.name;
    EXPECT_EQ(unknownGlyphs(licence, kSkinFamily, 12, false), 0) << language.name;
  }
}

TEST_F(SkinTest, LanguageListAndFixedTextsHaveGlyphs) {
  auto w = makeMainWindow(app, MainScene::Settings, languages().front(), texts(languages().front()));
  auto* combo = w->find<skinkit::Combo>("language_combox");
  for (int i = 0; i < combo->itemCount(); ++i) {
    EXPECT_EQ(unknownGlyphs(combo->item(i)->text(), kSkinFamily, 13, false), 0) << combo->item(i)->text();
  }
  auto box = makeMessageBox(app, kLinkBoxKind, texts(languages().front()));
  EXPECT_EQ(unknownGlyphs(box->findControl("msg_describe")->text(), kSkinFamily, 14, false), 0);
}

// The check itself: a character outside every installed font is reported.
TEST(UnknownGlyphsTest, CountsCharactersWithoutAGlyph) {
  EXPECT_EQ(unknownGlyphs("Wayloft", kSkinFamily, 13, false), 0);
  EXPECT_EQ(unknownGlyphs("{f 1}Wayloft{/f}", kSkinFamily, 13, false), 0);
  // U+10FFFD lies in a private-use plane no font covers.
  EXPECT_EQ(unknownGlyphs("a\xF4\x8F\xBF\xBD" "b", kSkinFamily, 13, false), 1);
}

}  // namespace
