// Hit testing and notifications from injected input in the headless backend: buttons,
// disabled controls, option groups, check boxes, tabs, combo, edit, links, keys, system
// commands and the caption drag.
#include <gtest/gtest.h>

#include "sample_windows.h"
#include "skinkit/backend/headless_backend.h"
#include "skinkit/container.h"
#include "skinkit/controls/combo.h"
#include "skinkit/controls/option.h"

namespace {

using namespace skinkit;
using skinkit_test::RecordingWindow;
using Strings = std::vector<std::string>;

// Every test starts from its own newly created and shown Main.xml window on the headless backend,
// so the state one test leaves behind never reaches the next.
class WindowInputTest : public ::testing::Test {
 protected:
  WindowInputTest() : app(Backend::Headless), window(app, "Main.xml"), driver(window) {
    skinkit_test::addSampleSkin(app);
    window.create(nullptr, "Sample");
    window.show();
    // Drops whatever create and show recorded, so a test can compare the whole event list with
    // what its own input caused.
    window.events.clear();
  }
  // Relies on the constructor asking for Backend::Headless: the pointer form of dynamic_cast gives
  // null for any other type, and the result is used unchecked.
  HeadlessBackend& backend() { return *dynamic_cast<HeadlessBackend*>(window.backend()); }
  // Pages count from 0, so this is the second tab. The switch itself records tabselect:pages,
  // which is why tests that compare events after it clear the list first.
  void showPage1() { window.find<TabLayout>("pages")->selectItem(1); }

  // The order of these three matters: window is built from app and driver from window. Destruction
  // runs the other way, so the application goes last.
  Application app;
  RecordingWindow window;
  HeadlessDriver driver;
};

TEST_F(WindowInputTest, ClicksReachTheControlUnderThePointer) {
  EXPECT_TRUE(driver.click("ok_btn"));
  EXPECT_TRUE(driver.click("float_btn"));
  // The result is true here although nothing is reported; only window.clicks tells whether a
  // control took the click.
  EXPECT_TRUE(driver.clickAt({200, 250}));  // the filler: nothing to click
  EXPECT_EQ(window.clicks, (Strings{"ok_btn", "float_btn"}));
  // A press released elsewhere is no click.
  window.input().onMouseDown({50, 50});
  window.input().onMouseUp({200, 250});
  // Still the two clicks from above: neither the button under the press nor the filler under the
  // release added one.
  EXPECT_EQ(window.clicks.size(), 2u);
}

TEST_F(WindowInputTest, DisabledAndHiddenControlsTakeNoClicks) {
  // A disabled control is still found under the pointer, so click returns true but no click is
  // recorded. A hidden one cannot be reached at all and gives false.
  EXPECT_TRUE(driver.click("disabled_btn"));
  EXPECT_FALSE(driver.click("path_edit"));  // on the hidden page
  window.findControl("ok_btn")->setVisible(false);
  EXPECT_FALSE(driver.click("ok_btn"));
  EXPECT_TRUE(window.clicks.empty());
  // The same click now counts, which shows that the disabled state alone held it back.
  window.findControl("disabled_btn")->setEnabled(true);
  driver.click("disabled_btn");
  EXPECT_EQ(window.clicks, (Strings{"disabled_btn"}));
}

TEST_F(WindowInputTest, OptionGroupSelectsOneAndReportsClickFirst) {
  auto* dot1 = window.find<Option>("dot1");
  auto* dot3 = window.find<Option>("dot3");
  driver.click("dot3");
  EXPECT_TRUE(dot3->isSelected());
  EXPECT_FALSE(dot1->isSelected());
  EXPECT_EQ(window.events, (Strings{"click:dot3", "selectchanged:dot3"}));
  window.events.clear();
  driver.click("dot3");  // already selected: no change to report
  EXPECT_EQ(window.events, (Strings{"click:dot3"}));
  window.events.clear();
  // Selecting from code still clears the rest of the group but reports no click. The option that
  // loses its selection, dot3, reports nothing of its own.
  dot1->setSelected(true);
  EXPECT_FALSE(dot3->isSelected());
  EXPECT_EQ(window.events, (Strings{"selectchanged:dot1"}));
}

TEST_F(WindowInputTest, CheckBoxToggles) {
  auto* agree = window.find<CheckBox>("agree");
  driver.click("agree");
  // The box starts ticked in the sample window, so the first click clears it and the second ticks
  // it again. Both directions report the click before the change.
  EXPECT_FALSE(agree->isSelected());
  driver.click("agree");
  EXPECT_TRUE(agree->isSelected());
  EXPECT_EQ(window.events,
            (Strings{"click:agree", "selectchanged:agree", "click:agree", "selectchanged:agree"}));
}

TEST_F(WindowInputTest, TabSelectionShowsOnePage) {
  auto* pages = window.find<TabLayout>("pages");
  // An index past the last page is refused without an event; the single tabselect checked below
  // comes from the valid switch.
  EXPECT_FALSE(pages->selectItem(5));
  showPage1();
  EXPECT_EQ(pages->currentIndex(), 1);
  EXPECT_FALSE(window.findControl("page0")->isVisible());
  // The new page already has its layout when selectItem returns, since no settle comes before this
  // check.
  EXPECT_EQ(window.findControl("progress")->pos(), (Rect{10, 40, 390, 52}));
  EXPECT_EQ(window.events, (Strings{"tabselect:pages"}));
  EXPECT_FALSE(driver.click("ok_btn"));
}

TEST_F(WindowInputTest, ComboOffersVisibleItemsAndReportsTheChoice) {
  showPage1();
  window.events.clear();
  auto* combo = window.find<Combo>("combo");
  ASSERT_TRUE(driver.click("combo"));
  ASSERT_TRUE(backend().hasDropDown());
  // An assertion, not an expectation, because the lines below index into the list. The hidden item
  // keeps its place as an empty entry, so positions in the drop-down equal the combo's own indexes
  // and choosing 2 selects Gamma.
  ASSERT_EQ(backend().dropDownItems().size(), 3u);
  EXPECT_EQ(backend().dropDownItems()[0], "Alpha");
  EXPECT_FALSE(backend().dropDownItems()[1]);  // hidden item
  backend().chooseDropDownItem(2);
  EXPECT_EQ(combo->selectedIndex(), 2);
  EXPECT_EQ(combo->selectedText(), "Gamma");
  EXPECT_EQ(window.events, (Strings{"itemselect:combo"}));
  // Keys step over hidden items.
  window.input().onKey(Key::Up);
  // From 2 the key passes hidden item 1 and lands on 0. A second Up stays on 0: the selection
  // stops at the end instead of wrapping round.
  EXPECT_EQ(combo->selectedIndex(), 0);
  window.input().onKey(Key::Up);
  EXPECT_EQ(combo->selectedIndex(), 0);
}

TEST_F(WindowInputTest, EditTakesTypedText) {
  showPage1();
  window.events.clear();
  ASSERT_TRUE(driver.typeText("path_edit", "/srv/apps"));
  EXPECT_EQ(window.findControl("path_edit")->text(), "/srv/apps");
  // One event for the whole text, not one for each of its nine characters.
  EXPECT_EQ(window.events, (Strings{"textchanged:path_edit"}));
  EXPECT_TRUE(window.findControl("path_edit")->isFocused());
}

TEST_F(WindowInputTest, LinkClickReportsTheUrl) {
  EXPECT_TRUE(driver.clickLink("link_text", 0));
  EXPECT_EQ(window.links, (Strings{"https://example.test/licence"}));
  // A link reports only its own event, with no click of the control beside it. Links count from 0
  // and this text has one, so index 1 below is refused.
  EXPECT_EQ(window.events, (Strings{"link:link_text"}));
  EXPECT_FALSE(driver.clickLink("link_text", 1));
  // The words before the link are no link.
  window.events.clear();
  driver.clickAt({12, 120});
  EXPECT_TRUE(window.events.empty());
}

TEST_F(WindowInputTest, CaptionDragsOnlyFromPlainAreas) {
  driver.clickAt({100, 20});  // the title label in the caption
  EXPECT_EQ(backend().captionDrags(), 1);
  driver.click("minbtn");  // a button in the caption is a button
  driver.clickAt({200, 250});  // outside the caption
  // The counter only adds up: it still holds the one drag from the title label, so neither of the
  // two clicks above started another.
  EXPECT_EQ(backend().captionDrags(), 1);
}

TEST_F(WindowInputTest, HoverAndPressStates) {
  auto* ok = window.findControl("ok_btn");
  driver.hover("ok_btn");
  EXPECT_TRUE(ok->isHot());
  window.input().onMouseDown(ok->pos().center());
  EXPECT_TRUE(ok->isPushed());
  // Leaving the button while the mouse is still down drops the pushed and the hot state at once,
  // without waiting for the release.
  window.input().onMouseMove({200, 250});
  EXPECT_FALSE(ok->isPushed());
  EXPECT_FALSE(ok->isHot());
  window.input().onMouseUp({200, 250});
}

TEST_F(WindowInputTest, EscapeClosesByDefaultAndSystemCommandsAct) {
  window.sendSysCommand(SysCommand::Minimize);
  EXPECT_TRUE(window.isMinimized());
  window.sendSysCommand(SysCommand::Restore);
  EXPECT_FALSE(window.isMinimized());
  driver.pressKey(Key::Return);
  EXPECT_FALSE(window.isClosing());
  driver.pressKey(Key::Escape);
  EXPECT_TRUE(window.isClosing());
  // Closing hides the window immediately, while the final message waits until settle has run the
  // pending work, and then arrives exactly once.
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(window.finalMessages, 0);  // after the current handler
  driver.settle();
  EXPECT_EQ(window.finalMessages, 1);
}

TEST_F(WindowInputTest, CentreAndResizeKeepTheWindowOnScreen) {
  window.centerWindow();
  Rect work = backend().workArea();
  Rect frame = window.frame();
  // The 400 by 300 in these two checks is the size of the sample window.
  EXPECT_EQ(frame.left, (work.width() - 400) / 2);
  EXPECT_EQ(frame.top, (work.height() - 300) / 2);
  window.resizeClient(300, 200);
  // The top left corner stays where centring put it, so a resize does not centre again. Client and
  // frame sizes are equal here: 300 by 200 in gives a frame of 300 by 200.
  EXPECT_EQ(window.frame(), (Rect{frame.left, frame.top, frame.left + 300, frame.top + 200}));
}

TEST_F(WindowInputTest, TitleAndIconReachTheBackend) {
  EXPECT_EQ(backend().title(), "Sample");
  window.setIcon("pics/blue.png");
  EXPECT_EQ(backend().icon().width(), 2);
  window.setIcon("pics/none.png");  // logged; the icon stays
  EXPECT_EQ(backend().icon().width(), 2);
}

TEST_F(WindowInputTest, FolderPickerAnswersAsTheTestSays) {
  // With no answer set the picker returns an empty optional, as if the user had chosen nothing.
  EXPECT_FALSE(window.pickFolder("Choose"));
  app.setFolderPickerAnswerForTesting("/srv/apps");
  // The answer belongs to the application, so a window made later gets it too.
  RecordingWindow second(app, "Main.xml");
  second.create(nullptr, "Second");
  EXPECT_EQ(second.pickFolder("Choose").value_or(""), "/srv/apps");
}

}  // namespace

namespace {

std::vector<std::string> stopNames(Window& window) {
  std::vector<std::string> names;
  for (Control* c : window.inputRouter().tabStops()) names.push_back(c->name());
  return names;
}

// Gives an empty string when nothing has the focus, so a test fails on the comparison instead of
// following a null pointer.
std::string focusedName(Window& window) {
  Control* c = window.inputRouter().focused();
  return c ? c->name() : std::string();
}

}  // namespace

TEST_F(WindowInputTest, TabWalksTheStopsInReadingOrderAndCaptionButtonsLast) {
  // The first focus is read only after settle, once the window's pending work is done.
  driver.settle();
  // The disabled button is absent, and minbtn and closebtn come last although the caption is at
  // the top of the window.
  EXPECT_EQ(stopNames(window), (Strings{"ok_btn", "link_text", "dot1", "dot2", "dot3", "agree", "float_btn",
                                        "minbtn", "closebtn"}));
  EXPECT_EQ(focusedName(window), "ok_btn");  // the page's first stop
  driver.pressKey(Key::Tab);
  EXPECT_EQ(focusedName(window), "link_text");
  driver.pressKey(Key::BackTab);
  driver.pressKey(Key::BackTab);
  // The first BackTab goes from link_text to ok_btn, the second from the first stop round to the
  // last.
  EXPECT_EQ(focusedName(window), "closebtn");  // round the start
  driver.pressKey(Key::Tab);
  EXPECT_EQ(focusedName(window), "ok_btn");
  // A control that goes (a new page) hands the focus to the new page's first stop.
  showPage1();
  driver.settle();
  EXPECT_EQ(focusedName(window), "combo");
  window.findControl("combo")->setEnabled(false);
  // A disabled control leaves the stops at once; no settle is needed between the two lines.
  EXPECT_EQ(stopNames(window), (Strings{"path_edit", "float_btn", "minbtn", "closebtn"}));
}

TEST_F(WindowInputTest, KeysActivateTheFocusedControl) {
  struct Case {
    std::string control;
    Key key;
    Strings events;
  };
  // The rows share one window, so state carries over. The agree and dot2 rows each expect a
  // change, so a second Space row for dot2 would report only its click.
  const Case cases[] = {
      {"ok_btn", Key::Return, {"click:ok_btn"}},
      {"ok_btn", Key::Space, {"click:ok_btn"}},
      {"ok_btn", Key::Up, {}},
      {"link_text", Key::Return, {"link:link_text"}},
      {"agree", Key::Space, {"click:agree", "selectchanged:agree"}},
      {"dot2", Key::Space, {"click:dot2", "selectchanged:dot2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    // Focus is set directly and the events cleared after it, so only the key's own effect is
    // compared.
    window.inputRouter().setFocus(window.findControl(c.control));
    window.events.clear();
    driver.pressKey(c.key);
    EXPECT_EQ(window.events, c.events);
  }
  EXPECT_FALSE(window.find<CheckBox>("agree")->isSelected());
}

TEST_F(WindowInputTest, ArrowsChangeTheFocusedListAndTabOpensAnEdit) {
  showPage1();
  driver.settle();
  auto* combo = window.find<Combo>("combo");
  ASSERT_EQ(focusedName(window), "combo");
  // Gives the arrows a known starting point; the clear below drops anything recorded so far.
  combo->selectItem(0, false, false);
  window.events.clear();
  driver.pressKey(Key::Down);  // over the hidden item
  EXPECT_EQ(combo->selectedIndex(), 2);
  // Left moves back just as Up does, again over the hidden item: 2 to 0.
  driver.pressKey(Key::Left);
  EXPECT_EQ(combo->selectedIndex(), 0);
  EXPECT_EQ(window.events, (Strings{"itemselect:combo", "itemselect:combo"}));
  driver.pressKey(Key::Tab);
  EXPECT_EQ(focusedName(window), "path_edit");
  // Reaching the edit with Tab is enough to open its text entry; no click is needed.
  EXPECT_TRUE(backend().hasTextEntry());
}

TEST_F(WindowInputTest, FocusRingShowsAfterTheKeyboardAndGoesWithTheMouse) {
  driver.settle();
  auto ringPixel = [&] {
    // The sample point lies one pixel left of the button at mid-height. It is outside the button's
    // own rectangle, so a change there comes from the ring and not from the button's face.
    Rect ok = window.findControl("ok_btn")->pos();
    return window.frameBitmap().pixel(ok.left - 1, ok.center().y);
  };
  const Argb before = ringPixel();
  driver.pressKey(Key::Tab);
  // Tab and BackTab bring the focus back to ok_btn, where it was when the first pixel was taken.
  // The difference therefore comes from using the keyboard, not from a moved focus.
  driver.pressKey(Key::BackTab);
  EXPECT_NE(ringPixel(), before);
  driver.clickAt({200, 250});
  EXPECT_EQ(ringPixel(), before);
}
