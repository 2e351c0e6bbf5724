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

}  // namespace
