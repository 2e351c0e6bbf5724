// Layout parsing and geometry of the sample skin: fixed sizes, shared space, padding,
// inset, child padding, float placement, includes, defaults and fonts; bad layouts.
#include <gtest/gtest.h>

#include "sample_windows.h"
#include "skinkit/container.h"
#include "skinkit/controls/combo.h"
#include "skinkit/controls/option.h"
#include "skinkit/controls/progress.h"
#include "skinkit/zip_archive.h"
#include "support/scoped_environment.h"

namespace {

using namespace skinkit;
using skinkit_test::RecordingWindow;

// Gives each test its own application with the sample skin. Windows are locals of the test bodies,
// so they are gone before the application they refer to.
class LayoutTest : public ::testing::Test {
 protected:
  LayoutTest() : app(Backend::Headless) { skinkit_test::addSampleSkin(app); }
  Application app;
};

TEST_F(LayoutTest, SampleWindowGeometry) {
  RecordingWindow window(app, "Main.xml");
  ASSERT_TRUE(window.create(nullptr, "Sample"));
  EXPECT_EQ(window.clientSize(), (Size{400, 300}));  // the layout's size replaces 600 x 400
  // The caption is not a real rectangle: its right edge is 0, and the 40 at the bottom is the
  // height of the band.
  EXPECT_EQ(window.windowInfo().caption, (Rect{0, 0, 0, 40}));
  EXPECT_EQ(window.windowInfo().roundCorner, (Size{2, 2}));
  EXPECT_EQ(window.windowInfo().minSize, (Size{400, 300}));

  // Positions are in window coordinates, not relative to the parent. In the caption bar they
  // follow from the right edge at 390: closebtn takes 360 to 390, its padding 355 to 360, minbtn
  // 325 to 355, and title the 315 pixels that remain.
  struct Case {
    const char* name;
    Rect pos;
  } cases[] = {
      {"root", {0, 0, 400, 300}},
      {"caption_bar", {10, 0, 390, 40}},  // inset 10 left and right
      {"title", {10, 0, 325, 40}},        // takes what the buttons leave
      {"minbtn", {325, 0, 355, 30}},      // height 30 from the Default of Button
      {"closebtn", {360, 0, 390, 30}},    // padding 5 on its left
      {"pages", {10, 40, 390, 190}},
      {"ok_btn", {10, 40, 110, 70}},  // fixed width, left aligned
      {"disabled_btn", {10, 75, 390, 105}},  // childpadding 5
      {"link_text", {10, 110, 390, 130}},
      {"options", {10, 135, 390, 159}},  // from the included file
      {"dot2", {40, 135, 70, 159}},
      {"filler", {10, 190, 390, 290}},      // the shared rest, above the bottom inset
      {"float_btn", {300, 250, 380, 280}},  // float: pos relative to the container
  };
  for (const Case& c : cases) {
    Control* control = window.findControl(c.name);
    ASSERT_NE(control, nullptr) << c.name;
    EXPECT_EQ(control->pos(), c.pos) << c.name;
  }
}

TEST_F(LayoutTest, ControlsCarryTheirAttributes) {
  RecordingWindow window(app, "Main.xml");
  ASSERT_TRUE(window.create(nullptr, "Sample"));
  EXPECT_EQ(window.findControl("ok_btn")->textColor(), 0xFF112233u);  // Default of its class
  EXPECT_EQ(window.findControl("ok_btn")->text(), "OK");
  EXPECT_FALSE(window.findControl("disabled_btn")->isEnabled());
  EXPECT_EQ(window.findControl("title")->font(), 1);
  EXPECT_TRUE(window.paintManager().fonts().get(1).bold);
  EXPECT_EQ(window.paintManager().fonts().get(0).family, "Microsoft YaHei");
  // The path is kept as the layout spells it. Upper case and backslash do no harm, since the
  // archive ignores both when it looks up a file.
  EXPECT_EQ(window.findControl("closebtn")->bkImage(), "PICS\\red.png");

  auto* tabs = window.find<TabLayout>("pages");
  ASSERT_NE(tabs, nullptr);
  EXPECT_EQ(tabs->currentIndex(), 0);
  // The tab layout shows only the page at its current index, which starts at 0.
  EXPECT_TRUE(window.findControl("page0")->isVisible());
  EXPECT_FALSE(window.findControl("page1")->isVisible());

  auto* progress = window.find<Progress>("progress");
  ASSERT_NE(progress, nullptr);
  EXPECT_EQ(progress->value(), 30);
  // A value above the maximum is cut to it, so 150 becomes 100.
  progress->setValue(150);
  EXPECT_EQ(progress->value(), 100);

  auto* combo = window.find<Combo>("combo");
  ASSERT_NE(combo, nullptr);
  // The hidden item 1 is counted too, and a list in which nothing was chosen reports -1.
  EXPECT_EQ(combo->itemCount(), 3);
  EXPECT_FALSE(combo->item(1)->isVisible());
  EXPECT_EQ(combo->selectedIndex(), -1);

  EXPECT_TRUE(window.find<Option>("dot1")->isSelected());
  EXPECT_TRUE(window.find<CheckBox>("agree")->isSelected());
  EXPECT_TRUE(window.findControl("agree")->isA("Option"));
  // An unknown element keeps its place as a plain control.
  ASSERT_NE(window.findControl("mystery"), nullptr);
  // The class name is the element's name from the layout, which lets an unknown element be
  // recognised.
  EXPECT_EQ(window.findControl("mystery")->className(), "Mystery");
  EXPECT_EQ(window.findControl("nothing"), nullptr);
}

TEST_F(LayoutTest, VisibilityAndSizeChangesLayOutAgain) {
  RecordingWindow window(app, "Main.xml");
  ASSERT_TRUE(window.create(nullptr, "Sample"));
  window.findControl("disabled_btn")->setVisible(false);
  // Hiding disabled_btn frees its 30 pixels and one child padding of 5, so link_text moves up from
  // 110 to 75. No layout call stands between, so the position read must already be the new one.
  EXPECT_EQ(window.findControl("link_text")->pos().top, 75);
  window.findControl("pages")->setFixedHeight(200);
  // pages grows from 150 to 200 pixels, and filler pays for it: its top moves from 190 to 240
  // while its bottom stays at 290.
  EXPECT_EQ(window.findControl("filler")->pos(), (Rect{10, 240, 390, 290}));

  Rect before = window.frame();
  window.resizeClient(500, 400);
  // Resizing keeps the top left corner. The bar follows the new width, 500 less an inset of 10,
  // while the float control stays where its own position puts it.
  EXPECT_EQ(window.frame(), (Rect{before.left, before.top, before.left + 500, before.top + 400}));
  EXPECT_EQ(window.findControl("caption_bar")->pos(), (Rect{10, 0, 490, 40}));
  EXPECT_EQ(window.findControl("float_btn")->pos(), (Rect{300, 250, 380, 280}));
}

TEST_F(LayoutTest, BadLayoutsGiveAnEmptyWindowNotACrash) {
  // The last name is a file that does exist in the skin but holds a picture, so reading succeeds
  // and parsing has to fail.
  for (const char* file : {"Broken.xml", "Missing.xml", "pics\\red.png"}) {
    RecordingWindow window(app, file);
    ASSERT_TRUE(window.create(nullptr, "Bad", {0, 0, 120, 80})) << file;
    // With no layout to give a size, the rectangle passed to create stays in force.
    EXPECT_EQ(window.clientSize(), (Size{120, 80})) << file;
    EXPECT_EQ(window.findControl("x"), nullptr);
    // Input and painting must both cope with a window that has no controls.
    skinkit::HeadlessDriver(window).clickAt({10, 10});
    EXPECT_FALSE(window.frameBitmap().empty());
  }
}

TEST_F(LayoutTest, LayoutFromTextWithDeepIncludesStops) {
  // A file that includes itself ends at the depth limit instead of recursing forever.
  const std::string selfInclude = R"(<VerticalLayout name="loop"><Include source="Self.xml" /></VerticalLayout>)";
  PaintManager manager(app.resource(ResourceType::ZipResource, skinkit_test::kSkinResource, ""));
  // Serves one layout from memory and reports any other path as absent.
  struct OneFile : ResourceSource {
    std::string xml;
    std::optional<std::string> read(std::string_view path) const override {
      return path == "Self.xml" ? std::optional(xml) : std::nullopt;
    }
  };
  auto source = std::make_shared<OneFile>();
  source->xml = selfInclude;
  // Replaces the skin the manager was made with, and has to come before the build, which reads
  // Self.xml through the manager.
  manager.setSource(source);
  auto tree = LayoutBuilder(manager).build("Self.xml");
  // Reaching the limit doesn't discard the layout: the outer tree is still returned.
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(tree->name(), "loop");
}

}  // namespace

namespace {

TEST_F(LayoutTest, RepeatedIncludesAndChildLayouts) {
  RecordingWindow window(app, "Nested.xml");
  ASSERT_TRUE(window.create(nullptr, "Nested"));
  auto* row = window.find<HorizontalLayout>("row");
  ASSERT_NE(row, nullptr);
  ASSERT_EQ(row->count(), 4);
  // The two children before this one take 20 pixels together. It takes 10 more, and child gets the
  // remaining 170 up to 200.
  EXPECT_EQ(row->childAt(2)->pos(), (Rect{20, 0, 30, 100}));
  // The child layout holds the other file's tree, whose Window element only adds resources.
  EXPECT_EQ(window.findControl("child")->pos(), (Rect{30, 0, 200, 100}));
  // btn_yes comes from the other file, yet is found by name through the outer window.
  EXPECT_EQ(window.controlText("btn_yes").value_or(""), "Yes");
  EXPECT_FALSE(window.controlText("nothing"));
}

TEST_F(LayoutTest, BackendSettingChoosesHeadless) {
  testing_support::ScopedEnvironment env;
  // Has to be set before the next line, because this Application, unlike the fixture's, is given
  // no backend and chooses one while it is constructed.
  env.set("WAYLOFT_UI_BACKEND", "headless");
  Application headless;
  EXPECT_EQ(headless.backend(), Backend::Headless);
}

}  // namespace
