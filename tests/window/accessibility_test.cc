// What a keyboard or a screen reader meets in the real skin: every control shown on every
// page and message box, in several languages, has a role and a name; Tab walks each page in
// reading order from its main button.
#include <gtest/gtest.h>

#include "skinkit/accessible.h"
#include "skinkit/container.h"
#include "tables/message_kind.h"
#include "window_fixture.h"

namespace window_test {
namespace {

using skinkit::AccessibleRole;
using skinkit::Control;
using Strings = std::vector<std::string>;

// Every control shown below `parent` has a role and a name; answers how many there were.
int expectEveryShownControlNamed(Control& parent, const std::string& where) {
  // Counts descendants and not `parent` itself: three shown children, one of which has two shown
  // children, make 5. A control that is not showing is skipped with everything below it.
  int shown = 0;
  for (Control* c : skinkit::accessibleChildren(parent)) {
    if (!skinkit::accessibleStates(*c).showing) continue;
    ++shown;
    EXPECT_NE(skinkit::accessibleRole(*c), AccessibleRole::None) << where << ": " << c->name();
    EXPECT_FALSE(skinkit::accessibleName(*c).empty()) << where << ": " << c->name() << " has no name";
    shown += expectEveryShownControlNamed(*c, where);
  }
  return shown;
}

// Lists control names in the order Tab visits them, so a test can compare the whole sequence or
// just its ends.
Strings stops(skinkit::Window& w) {
  Strings names;
  for (Control* c : w.inputRouter().tabStops()) names.push_back(c->name());
  return names;
}

// Adds page switching to the window fixture. The outer layout picks the main page and the inner
// one the sub-page: (0, 0) is the install page, (0, 1) the finish page and (1, 0) the running
// page.
class AccessibilityTest : public WindowTest {
 protected:
  void showMainPage(int page, int subPage) {
    wnd->find<skinkit::TabLayout>("main_tablayout")->selectItem(page);
    wnd->find<skinkit::TabLayout>("page_layout")->selectItem(subPage);
    driver->settle();
  }
};

TEST_F(AccessibilityTest, EveryShownControlHasARoleAndANameInEachLanguage) {
  auto& w = open();
  const int languages[] = {0, 2, 5, 6, 8, 16};  // English, Chinese, French, Russian, Arabic, Thai
  for (int language : languages) {
    useLanguage(language);
    const std::string lang = "language " + std::to_string(language);
    // The settings panels are walked while the window is expanded; it is collapsed again before
    // the finish and running pages.
    w.expand();
    for (int panel : {0, 1}) {  // licence, settings
      w.find<skinkit::TabLayout>("set_layout")->selectItem(panel);
      showMainPage(0, 0);
      // At least 11 controls must turn up, since a walk that found none would otherwise pass
      // without checking anything.
      EXPECT_GT(expectEveryShownControlNamed(*w.paintManager().root(), lang + " install page"), 10);
    }
    w.collapse();
    showMainPage(0, 1);
    expectEveryShownControlNamed(*w.paintManager().root(), lang + " finish page");
    showMainPage(1, 0);
    expectEveryShownControlNamed(*w.paintManager().root(), lang + " running page");
    // A progress bar has no text of its own to read out, so it must carry the name of the label
    // that goes with it.
    EXPECT_EQ(skinkit::accessibleName(*w.findControl("install_progress")),
              skinkit::accessibleName(*w.findControl("install_label")));
    // Returns to the install page before the message boxes and the next language.
    showMainPage(0, 0);

    for (int kind : {0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12}) {
      // Set before ShowMessageBox, so that the box about to open reaches it. The lambda holds
      // references to the loop's variables and is replaced on the next round.
      w.setMessageBoxHookForTesting([&](window::MessageBoxWnd& box) {
        const std::string where = lang + " box " + std::to_string(kind);
        // Three is the least a box may show, so an empty one fails here.
        EXPECT_GE(expectEveryShownControlNamed(*box.paintManager().root(), where), 3) << where;
        EXPECT_EQ(stops(box).front(), "btn_yes") << where;
        EXPECT_EQ(stops(box).back(), "closebtn") << where;
        // Answers the box from inside the hook, where no user is there to do it.
        skinkit::HeadlessDriver(box).pressKey(skinkit::Key::Return);  // the focused Yes
      });
      w.ShowMessageBox(kind);
      driver->settle();
    }
  }
}

TEST_F(AccessibilityTest, NamesFollowTheLanguage) {
  auto& w = open();
  useLanguage(5);  // French
  // The checkbox and the link beside it share one name, so the role is what tells them apart for a
  // screen reader.
  struct Case {
    const char* control;
    AccessibleRole role;
    const char* name;
  } cases[] = {
      {"install_btn", AccessibleRole::PushButton, "Installer maintenant"},
      {"license_checkbox", AccessibleRole::CheckBox, "J'ai lu et j'accepte le contrat de licence"},
      {"license_link", AccessibleRole::Link, "J'ai lu et j'accepte le contrat de licence"},
      {"closebtn", AccessibleRole::PushButton, "Fermer"},
      {"minbtn", AccessibleRole::PushButton, "Réduire"},
      {"language_combox", AccessibleRole::ComboBox, "Langue"},
      {"install_file_path_edit", AccessibleRole::Text, "Installer dans"},
      {"image_play_option2", AccessibleRole::RadioButton, "Clair et rapide"},
  };
  for (const Case& c : cases) {
    Control* control = w.findControl(c.control);
    // Ends the test on an unknown control name, before the pointer is used below.
    ASSERT_TRUE(control) << c.control;
    EXPECT_EQ(skinkit::accessibleRole(*control), c.role) << c.control;
    EXPECT_EQ(skinkit::accessibleName(*control), c.name) << c.control;
  }
  EXPECT_EQ(skinkit::accessibleAction(*w.findControl("license_link")), "jump");
  // The box starts out ticked: nothing in this test has touched it.
  EXPECT_TRUE(skinkit::accessibleStates(*w.findControl("license_checkbox")).checked);
}

TEST_F(AccessibilityTest, TabWalksEachPageFromItsMainButton) {
  auto& w = open();
  // Focus is on the main button before any key is pressed, so Return would start the install at
  // once.
  EXPECT_EQ(w.inputRouter().focused(), w.findControl("install_btn"));
  // Six stops while collapsed; controls of the closed settings panel must not appear among them.
  EXPECT_EQ(stops(w), (Strings{"install_btn", "license_checkbox", "license_link", "install_setting", "minbtn",
                               "closebtn"}));
  w.expand();
  w.find<skinkit::TabLayout>("set_layout")->selectItem(1);
  driver->settle();
  // Opening the settings panel puts four stops between install_setting and minbtn, making ten; the
  // others keep their order.
  EXPECT_EQ(stops(w), (Strings{"install_btn", "license_checkbox", "license_link", "install_setting",
                               "language_combox", "install_file_path_edit", "browser_btn",
                               "agree_improvement_checkbox", "minbtn", "closebtn"}));
  w.collapse();
  showMainPage(1, 0);
  // Changing the page has to move the focus too, because the button that held it is no longer
  // shown.
  EXPECT_EQ(w.inputRouter().focused(), w.findControl("install_minbtn"));
  showMainPage(0, 1);
  EXPECT_EQ(w.inputRouter().focused(), w.findControl("start_app"));
}

TEST_F(AccessibilityTest, KeyboardAloneOpensTheSettingsAndStartsTheInstall) {
  auto& w = open();
  using skinkit::Key;
  // From install_btn the three steps pass license_checkbox and license_link and end on
  // install_setting.
  for (int i = 0; i < 3; ++i) driver->pressKey(Key::Tab);  // to Settings
  driver->pressKey(Key::Space);
  driver->settle();
  EXPECT_TRUE(w.settingsPanelOpen);
  driver->pressKey(Key::Tab);  // the language list
  // Stops here if the focus is elsewhere, since the Down key would then go to another control.
  ASSERT_EQ(w.inputRouter().focused(), w.findControl("language_combox"));
  // Compared with the earlier value and not a fixed number, so the test does not depend on the
  // language the window starts in.
  const int before = w.session().languageIndex;
  driver->pressKey(Key::Down);
  driver->settle();
  EXPECT_NE(w.session().languageIndex, before);
  // Undoes the four Tab steps taken so far, three to Settings and one to the language list.
  for (int i = 0; i < 4; ++i) driver->pressKey(Key::BackTab);  // back to Install
  ASSERT_EQ(w.inputRouter().focused(), w.findControl("install_btn"));
  driver->pressKey(Key::Return);
  driver->settle();
  // Exactly one start: neither the earlier keys nor Return may trigger an extra one.
  EXPECT_EQ(std::count(workflow.calls.begin(), workflow.calls.end(), "start"), 1);
}

}  // namespace
}  // namespace window_test
