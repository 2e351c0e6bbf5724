// The skin's windows built from the packed skin: they load and paint in every state without a
// logged error, hold every control the installer finds by name, and have the geometry,
// language list and fonts the installer relies on.
#include <algorithm>

#include "support/log_capture.h"
#include "skin_fixture.h"
#include "skinkit/container.h"
#include "skinkit/controls/combo.h"
#include "skinkit/controls/option.h"
#include "skinkit/controls/progress.h"

namespace {

using namespace skinkit;
using namespace skinreview;

// The tests below take the first entry of languages() as English, so the order of that list
// matters here.
const Language& english() { return languages().front(); }

TEST_F(SkinTest, EveryWindowAndStatePaintsWithoutALoggedError) {
  // Starts before the texts are read and the first window is made, so an error logged while a
  // layout loads counts as much as one logged while painting.
  LogCapture log;
  LanguageTexts en = texts(english());
  // frameBitmap() is called only to make the window paint, and its result is dropped. Each window
  // is a temporary that ends with its statement, so the states don't share one.
  for (const MainSceneInfo& scene : mainScenes()) makeMainWindow(app, scene.scene, english(), en)->frameBitmap();
  for (const MessageKind& kind : messageKinds()) makeMessageBox(app, kind.kind, en)->frameBitmap();
  makeMessageBox(app, kLinkBoxKind, en)->frameBitmap();
  for (int frame = 0; frame < 21; ++frame) makeLaunchHint(app, "Wayloft", frame)->frameBitmap();
  // Comparing with an empty list, rather than asking whether the list is empty, makes a failure
  // print the messages themselves.
  EXPECT_EQ(log.messages(), std::vector<std::string>());
}

TEST_F(SkinTest, MainWindowHoldsEveryControlTheInstallerFinds) {
  // One scene is enough for these lookups, because findControl also returns controls that are not
  // shown: space_need and anima_text_1 are hidden and still found.
  auto w = makeMainWindow(app, MainScene::Install, english(), texts(english()));
  struct Case {
    const char* name;
    const char* kind;
  } cases[] = {
      {"minbtn", "Button"}, {"closebtn", "Button"}, {"text_product_name", "Label"}, {"text_fail_retry", "Label"},
      {"page_layout", "TabLayout"}, {"install_btn", "Button"}, {"license_checkbox", "CheckBox"},
      {"license_link", "Text"}, {"install_setting", "Button"}, {"start_app", "Button"},
      {"text_startshortcut", "Text"}, {"img_warning", "Control"}, {"text_fail_advice", "Text"},
      {"set_layout", "TabLayout"}, {"license_text_layout", "VerticalLayout"}, {"license_text", "RichEdit"},
      {"select_language_text", "Label"}, {"language_combox", "Combo"}, {"install_path_text", "Label"},
      {"install_file_path_edit", "Edit"}, {"browser_btn", "Button"}, {"space_need", "Label"},
      {"space_free", "Label"}, {"agree_improvement_checkbox", "CheckBox"}, {"agree_improvement", "Text"},
      {"backgroudlayout", "Container"}, {"image_play", "Container"}, {"image_play_option1", "Option"},
      {"image_play_option2", "Option"}, {"image_play_option3", "Option"}, {"install_progress", "Progress"},
      {"install_label", "Label"}, {"install_minbtn", "Button"}, {"main_tablayout", "TabLayout"},
      {"anima_text_1", "Label"}, {"anima_text_2", "Label"}, {"anima_text_3", "Label"}, {"anima_text_4", "Label"},
      {"anima_text_5", "Label"}, {"Downloader_id", "Label"}, {"product_url_chinesetrad", "Label"},
  };
  for (const Case& c : cases) {
    Control* control = w->findControl(c.name);
    // Has to stop the test, as the next check dereferences the control. The first missing name
    // therefore hides any that follow it in the table.
    ASSERT_NE(control, nullptr) << c.name;
    // isA also accepts a base kind, as a CheckBox is an Option too, so a row names the least a
    // control must be. className() in the message tells what it really is.
    EXPECT_TRUE(control->isA(c.kind)) << c.name << " is " << control->className();
  }
  // The window is built in English but must hold the licence control of each language, not just
  // that of the one it was made with.
  for (const Language& language : languages()) EXPECT_NE(w->findControl(language.licenceControl), nullptr);
  // Four dots would make the carousel expect a fourth picture.
  EXPECT_EQ(w->findControl("image_play_option4"), nullptr);
}

TEST_F(SkinTest, MainWindowGeometry) {
  auto w = makeMainWindow(app, MainScene::Settings, english(), texts(english()));
  EXPECT_EQ(w->windowInfo().size, (Size{650, 560}));
  EXPECT_EQ(w->windowInfo().caption.bottom, 310);
  EXPECT_EQ(w->windowInfo().roundCorner, (Size{2, 2}));
  EXPECT_EQ(w->find<TabLayout>("main_tablayout")->count(), 3);
  EXPECT_EQ(w->find<TabLayout>("page_layout")->count(), 2);
  EXPECT_EQ(w->find<TabLayout>("set_layout")->count(), 2);
  // The two panels fill the window without a gap: 360 pixels above and 200 below make the 560 of
  // its height. A change to one needs the matching change to the other and to the window size.
  EXPECT_EQ(w->findControl("upper_panel")->pos(), (Rect{0, 0, 650, 360}));
  EXPECT_EQ(w->findControl("fold_panel")->pos(), (Rect{0, 360, 650, 560}));
  // The hidden row of the disk-space texts and the hidden carousel texts.
  EXPECT_FALSE(w->findControl("space_need")->isShownInTree());
  EXPECT_FALSE(w->findControl("anima_text_1")->isVisible());
  // Both consent boxes start ticked.
  EXPECT_TRUE(w->find<Option>("license_checkbox")->isSelected());
  EXPECT_TRUE(w->find<Option>("agree_improvement_checkbox")->isSelected());

  // The scene is chosen when a window is made, so the progress page gets a window of its own.
  auto running = makeMainWindow(app, MainScene::Running, english(), texts(english()));
  EXPECT_EQ(running->findControl("image_play")->pos(), (Rect{0, 0, 650, 300}));
  auto* progress = running->find<Progress>("install_progress");
  EXPECT_EQ(progress->minValue(), 0);
  EXPECT_EQ(progress->maxValue(), 100);
  // The group's three members match image_play_option1 to image_play_option3. A dot left out of
  // the group would still be found by name, so the lookup test alone would not notice it.
  const auto& dots = running->paintManager().optionGroup("anima_dots");
  EXPECT_EQ(dots.size(), 3u);
}

TEST_F(SkinTest, LanguageListShowsTheShippedLanguages) {
  auto w = makeMainWindow(app, MainScene::Settings, english(), texts(english()));
  auto* combo = w->find<Combo>("language_combox");
  // Must hold before the loop, which reads items 0 to 19. Hidden entries are part of the count.
  ASSERT_EQ(combo->itemCount(), 20);
  // Positions in the names list below, counted from 0: 12 is Nederlands and 19 is Čeština. Hidden
  // entries keep their place, so 16 and 17 stay visible between hidden ones and their index does
  // not shift.
  const std::vector<int> hidden = {12, 13, 14, 15, 18, 19};
  // The leading space belongs to each entry's text and is compared with it.
  const char* names[] = {" English", " 日本語", " 简体中文", " Español", " Deutsch", " Français", " Русский",
                         " Português", " العربية", " Italiano", " 繁體中文", " 한국어", " Nederlands",
                         " Bahasa Indonesia", " Türkçe", " हिंदी", " ภาษาไทย", " Bahasa Melayu", " Svenska",
                         " Čeština"};
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(combo->item(i)->text(), names[i]) << i;
    // find returns end for an index that is not in hidden, so 16 must be visible, while 12 is
    // found and must not be.
    EXPECT_EQ(combo->item(i)->isVisible(), std::find(hidden.begin(), hidden.end(), i) == hidden.end()) << i;
  }
}

TEST_F(SkinTest, MessageBoxesAndLaunchHintGeometry) {
  LanguageTexts en = texts(english());
  struct Case {
    int kind;
    Size size;
  } cases[] = {{2, {500, 190}}, {kLinkBoxKind, {452, 190}}};
  for (const Case& c : cases) {
    auto box = makeMessageBox(app, c.kind, en);
    EXPECT_EQ(box->windowInfo().size, c.size);
    EXPECT_EQ(box->windowInfo().caption.bottom, 60);
    // Both kinds need all of these names, even for controls they keep hidden. The checks after
    // this loop dereference several of them, and a missing one would crash there.
    for (const char* name : {"minbtn", "closebtn", "btn_yes", "btn_no", "msg_describe", "msg_question", "iconimage"}) {
      EXPECT_NE(box->findControl(name), nullptr) << c.kind << " " << name;
    }
    EXPECT_FALSE(box->findControl("minbtn")->isVisible());
    EXPECT_FALSE(box->findControl("msg_question")->isVisible());
    EXPECT_EQ(box->findControl("iconimage")->pos().width(), 40);
    EXPECT_EQ(box->findControl("iconimage")->pos().height(), 40);
    EXPECT_EQ(box->findControl("btn_yes")->pos().width(), 110);
    EXPECT_EQ(box->findControl("btn_yes")->pos().height(), 28);
  }
  auto box = makeMessageBox(app, 2, en);
  EXPECT_EQ(box->findControl("msg_describe")->pos().width(), 360);
  EXPECT_EQ(box->findControl("msg_describe")->pos().height(), 90);
  EXPECT_TRUE(box->findControl("btn_no")->isVisible());
  // The link box has a btn_no as well, but hidden: code that looks it up still gets a control, and
  // only its visibility differs from kind 2.
  EXPECT_FALSE(makeMessageBox(app, kLinkBoxKind, en)->findControl("btn_no")->isVisible());

  auto hint = makeLaunchHint(app, "Wayloft", 0);
  EXPECT_EQ(hint->windowInfo().size, (Size{320, 320}));
  EXPECT_TRUE(hint->windowInfo().layered);
  // The caption reaches down to the window's full height of 320, so no part of the hint lies below
  // it.
  EXPECT_EQ(hint->windowInfo().caption.bottom, 320);
  EXPECT_NE(hint->findControl("foreImage"), nullptr);
  // The text handed to makeLaunchHint ends up in this label.
  EXPECT_EQ(hint->findControl("version")->text(), "Wayloft");
  EXPECT_EQ(hint->paintManager().fonts().get(0).pixelSize, 18);
}

TEST_F(SkinTest, WindowsThatShowLanguageTextsDefineFontsUpTo18) {
  LanguageTexts en = texts(english());
  std::vector<std::unique_ptr<SkinWindow>> windows;
  // The launch hint is left out: it is given a name to show, not a set of language texts.
  windows.push_back(makeMainWindow(app, MainScene::Install, english(), en));
  windows.push_back(makeMessageBox(app, 2, en));
  windows.push_back(makeMessageBox(app, kLinkBoxKind, en));
  for (auto& w : windows) {
    const FontTable& fonts = w->paintManager().fonts();
    for (int id = 0; id <= 18; ++id) {
      // Compares addresses, not values. An id counts as undefined when get() hands back the
      // default font object itself, so a font that merely looks like the default still passes.
      EXPECT_NE(&fonts.get(id), &fonts.defaultFont()) << w->GetSkinFile() << " font " << id;
    }
  }
}

}  // namespace
