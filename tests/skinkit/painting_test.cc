// The paint manager's pictures and the window rendered to a PNG, checked at chosen pixels.
#include <gtest/gtest.h>

#include "sample_windows.h"
#include "skinkit/container.h"
#include "skinkit/controls/progress.h"
#include "support/temp_dir.h"

namespace {

using namespace skinkit;
using skinkit_test::RecordingWindow;

constexpr Argb kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF,
               kBlack = 0xFF000000;

class PaintingTest : public ::testing::Test {
 protected:
  PaintingTest() : app(Backend::Headless), window(app, "Main.xml") {
    skinkit_test::addSampleSkin(app);
    window.create(nullptr, "Sample");
  }
  int inkIn(const Bitmap& frame, Rect r, Argb background) {
    int ink = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) ink += frame.pixel(x, y) != background;
    return ink;
  }
  Application app;
  RecordingWindow window;
};

TEST_F(PaintingTest, WindowRendersToPngWithItsColoursAndPictures) {
  testing_support::TempDir dir;
  ASSERT_TRUE(window.savePng(dir / "sample.png"));
  Bitmap frame = Bitmap::decode(testing_support::readFile(dir / "sample.png"));
  ASSERT_EQ(frame.width(), 400);
  ASSERT_EQ(frame.height(), 300);
  EXPECT_EQ(frame.pixel(375, 15), kRed);     // closebtn: the red picture stretched
  EXPECT_EQ(frame.pixel(13, 43), kGreen);    // ok_btn background
  EXPECT_EQ(frame.pixel(305, 255), kBlue);   // the floating button
  EXPECT_EQ(frame.pixel(200, 240), kWhite);  // root background behind the filler
  EXPECT_EQ(frame.pixel(5, 5), kWhite);      // the inset of the root
  EXPECT_EQ(frame.pixel(200, 35), 0xFF2040A0u);
  EXPECT_GT(inkIn(frame, {10, 110, 200, 130}, kWhite), 20);  // the link text is drawn
  EXPECT_GT(inkIn(frame, {40, 45, 80, 65}, kGreen), 5);       // "OK"
}

TEST_F(PaintingTest, ProgressShowsTheDonePart) {
  window.find<TabLayout>("pages")->selectItem(1);
  const Bitmap& frame = window.frameBitmap();
  EXPECT_EQ(frame.pixel(20, 45), kRed);
  EXPECT_EQ(frame.pixel(300, 45), kBlack);
  window.find<Progress>("progress")->setValue(100);
  EXPECT_EQ(window.frameBitmap().pixel(385, 45), kRed);
}

TEST_F(PaintingTest, DisabledTextTakesTheDefaultDisabledColour) {
  window.paintManager().setDefaultDisabledColor(0xFFFF00FF);
  const Bitmap& frame = window.frameBitmap();
  int magenta = 0;
  Rect r = window.findControl("disabled_btn")->pos();
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      // Anti-aliased edges blend with the white behind; the hue still shows.
      Argb p = frame.pixel(x, y);
      int red = (p >> 16) & 0xFF, green = (p >> 8) & 0xFF, blue = p & 0xFF;
      magenta += red > green + 60 && blue > green + 60;
    }
  EXPECT_GT(magenta, 3);
}

TEST_F(PaintingTest, RegisteringANameTwiceKeepsTheFirstPicture) {
  PaintManager& pm = window.paintManager();
  Bitmap green(2, 2);
  green.fill(kGreen);
  Bitmap blue(2, 2);
  blue.fill(kBlue);
  EXPECT_TRUE(pm.addImage("FirstFrame", green));
  EXPECT_FALSE(pm.addImage("FirstFrame", blue));
  ASSERT_NE(pm.image("FirstFrame"), nullptr);
  EXPECT_EQ(pm.image("FirstFrame")->pixel(0, 0), kGreen);
  // A registered name wins over a file; files come from the archive by path.
  ASSERT_NE(pm.image("pics\\Blue.png"), nullptr);
  EXPECT_EQ(pm.image("pics/blue.png")->pixel(1, 1), kBlue);
  EXPECT_TRUE(pm.addImage("pics/blue.png", green));
  EXPECT_EQ(pm.image("pics/blue.png")->pixel(1, 1), kGreen);
  // Missing or damaged pictures are nothing, and a control using one draws the rest.
  EXPECT_EQ(pm.image("pics/none.png"), nullptr);
  EXPECT_EQ(pm.image("pics/broken.png"), nullptr);
  window.findControl("ok_btn")->setBkImage("pics/broken.png");
  EXPECT_EQ(window.frameBitmap().pixel(13, 43), kGreen);
}

TEST_F(PaintingTest, BackgroundImageByRegisteredNameAndDirectDrawing) {
  Bitmap strip(20, 10);
  strip.fill(kBlue);
  strip.draw(Bitmap::decode(*app.resource(ResourceType::ZipResource, 138, "")->read("pics/red.png")),
             {10, 0, 20, 10});
  ASSERT_TRUE(window.paintManager().addImage("Merge", strip));
  Control* filler = window.findControl("filler");
  filler->setBkImage("file='Merge' source='10,0,20,10'");
  EXPECT_EQ(window.frameBitmap().pixel(200, 240), kRed);

  // Drawn straight onto the window, the tree itself unchanged, with a control on top.
  Bitmap green(4, 4);
  green.fill(kGreen);
  window.paintManager().addImage("Step", green);
  Control* floatBtn = window.findControl("float_btn");
  Control* over[] = {floatBtn};
  window.drawImageDirect("Step", {10, 190, 390, 290}, over);
  EXPECT_EQ(window.frameBitmap().pixel(200, 240), kGreen);
  EXPECT_EQ(window.frameBitmap().pixel(305, 255), kBlue);
  EXPECT_EQ(filler->bkImage(), "file='Merge' source='10,0,20,10'");
  window.invalidate();
  EXPECT_EQ(window.frameBitmap().pixel(200, 240), kRed);
}

TEST_F(PaintingTest, BitmapTextAndScaling) {
  Bitmap canvas(100, 40);
  canvas.fill(kWhite);
  FontSpec font;
  font.family = "Meiryo UI";
  font.pixelSize = 16;
  font.bold = true;
  canvas.drawText("\xE6\x97\xA5\xE6\x9C\xAC Wayloft", font, kBlack, {0, 0, 100, 40}, kAlignCenter | kAlignVCenter);
  EXPECT_GT(inkIn(canvas, {0, 0, 100, 40}, kWhite), 50);
  EXPECT_EQ(canvas.pixel(1, 1), kWhite);
}

}  // namespace
