// Every language in every state of the skin's windows: each shown text fits its control,
// nothing is cut off or ellipsised.
#include "skin_fixture.h"
#include "text_checks.h"

namespace {

using namespace skinreview;

void expectAllFit(skinkit::Window& window, const std::string& where) {
  for (const TextProblem& p : textsThatDoNotFit(window)) {
    ADD_FAILURE() << where << ": " << p.control << " \"" << p.text << "\" " << p.what;
  }
}

TEST_F(SkinTest, MainWindowTextsFitInEveryLanguage) {
  for (const Language& language : languages()) {
    LanguageTexts language_texts = texts(language);
    for (const MainSceneInfo& scene : mainScenes()) {
      expectAllFit(*makeMainWindow(app, scene.scene, language, language_texts), language.name + " " + scene.name);
    }
  }
}

TEST_F(SkinTest, MessageBoxTextsFitInEveryLanguage) {
  for (const Language& language : languages()) {
    LanguageTexts language_texts = texts(language);
    for (const MessageKind& kind : messageKinds()) {
      expectAllFit(*makeMessageBox(app, kind.kind, language_texts),
                   language.name + " message box " + std::to_string(kind.kind));
    }
  }
  expectAllFit(*makeMessageBox(app, kLinkBoxKind, texts(languages().front())), "link box");
  expectAllFit(*makeLaunchHint(app, "Wayloft", 0), "launch hint");
}

// The check itself: a text wider than its label is found, one that fits is not.
TEST_F(SkinTest, TextCheckFindsATextTooWideForItsControl) {
  auto w = makeMessageBox(app, 2, texts(languages().front()));
  EXPECT_TRUE(textsThatDoNotFit(*w).empty());
  w->findControl("btn_yes")->setText("A button text far wider than one hundred and ten pixels");
  std::vector<TextProblem> problems = textsThatDoNotFit(*w);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].control, "btn_yes");
}

// A single line whose line box alone is taller than its box is told apart from one whose
// glyphs are cut off.
TEST_F(SkinTest, TextCheckTellsALineBoxOverflowFromCutGlyphs) {
  auto w = makeMessageBox(app, 2, texts(languages().front()));
  skinkit::Control* button = w->findControl("btn_yes");
  const skinkit::Rect full = button->pos();
  button->setPos({full.left, full.top, full.right, full.top + 4});
  std::vector<TextProblem> cut = textsThatDoNotFit(*w);
  ASSERT_EQ(cut.size(), 1u);
  EXPECT_TRUE(cut[0].lineHeightOnly);
  EXPECT_FALSE(cut[0].inkInside);
  // "needs N pixels of height": a box two pixels lower than the line box still holds the glyphs.
  const int lineBox = std::stoi(cut[0].what.substr(cut[0].what.find(' ') + 1));
  button->setPos({full.left, full.top, full.right, full.top + lineBox - 2});
  std::vector<TextProblem> lineBoxOnly = textsThatDoNotFit(*w);
  ASSERT_EQ(lineBoxOnly.size(), 1u) << lineBox;
  EXPECT_TRUE(lineBoxOnly[0].lineHeightOnly);
  EXPECT_TRUE(lineBoxOnly[0].inkInside);
}

}  // namespace
