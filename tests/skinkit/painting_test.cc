// The paint manager's pictures and the window rendered to a PNG, checked at chosen pixels.
#include <gtest/gtest.h>

#include "sample_windows.h"
#include "skinkit/backend/headless_backend.h"
#include "skinkit/container.h"
#include "skinkit/controls/progress.h"
#include "skinkit/text_layout.h"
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

// At scale 2 the window keeps its size in units and is painted on twice the pixels: text is
// drawn at that resolution (not a 1x frame doubled, whose 2 x 2 blocks are all even), and a
// picture with an "@2x" twin shows the twin.
TEST_F(PaintingTest, ScaleTwoPaintsAtFullResolution) {
  EXPECT_EQ(window.frameBitmap().pixel(375, 15), kRed);
  dynamic_cast<HeadlessBackend&>(*window.backend()).setScaleFactor(2);
  window.invalidate({});
  const Bitmap& frame = window.frameBitmap();
  EXPECT_EQ(frame.scale(), 2);
  EXPECT_EQ(frame.width(), 400);
  ASSERT_EQ(frame.pixelWidth(), 800);
  ASSERT_EQ(frame.pixelHeight(), 600);
  EXPECT_EQ(frame.pixel(750, 30), 0xFFFF00FFu);  // closebtn: pics/Red@2x.png
  EXPECT_EQ(frame.pixel(26, 86), kGreen);        // ok_btn background, in device pixels
  int unevenBlocks = 0;
  for (int y = 90; y < 130; y += 2)
    for (int x = 80; x < 160; x += 2) {
      const Argb p = frame.pixel(x, y);
      unevenBlocks += frame.pixel(x + 1, y) != p || frame.pixel(x, y + 1) != p || frame.pixel(x + 1, y + 1) != p;
    }
  EXPECT_GT(unevenBlocks, 10) << "the text of \"OK\" looks like a doubled 1x picture";
  EXPECT_GT(inkIn(frame, {80, 90, 160, 130}, kGreen), 20);
}

// A fractional scale (144 DPI on Windows) paints on that many pixels and takes the nearest
// twin at or above it, else the largest: "@1.5x" (cyan), "@2x" (magenta).
TEST_F(PaintingTest, FractionalScalesTakeTheNearestTwin) {
  struct Case {
    double scale;
    int pixelWidth;
    Argb closeButton;
  } const cases[] = {{1.25, 500, 0xFF00FFFFu}, {1.5, 600, 0xFF00FFFFu}, {1.75, 700, 0xFFFF00FFu}, {3, 1200, 0xFFFF00FFu}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale);
    dynamic_cast<HeadlessBackend&>(*window.backend()).setScaleFactor(c.scale);
    window.invalidate({});
    const Bitmap& frame = window.frameBitmap();
    EXPECT_EQ(frame.scale(), c.scale);
    EXPECT_EQ(frame.width(), 400);
    EXPECT_EQ(frame.pixelWidth(), c.pixelWidth);
    EXPECT_EQ(frame.pixel(Bitmap::toPixels(375, c.scale), Bitmap::toPixels(15, c.scale)), c.closeButton);
  }
}

}  // namespace

namespace {

// The Windows families the skins name reach installed fonts that cover every language.
TEST(Fonts, SkinFamiliesShowEveryLanguage) {
  installFontAliases();
  struct Case {
    const char* family;
    const char* text;
  } cases[] = {
      {"Microsoft YaHei", "\xE5\xAE\x89\xE8\xA3\x85 Install"},               // Chinese
      {"Microsoft YaHei", "\xE5\xAE\x89\xE8\xA3\x9D"},                       // traditional
      {"Meiryo UI", "\xE3\x82\xA4\xE3\x83\xB3\xE3\x82\xB9\xE3\x83\x88"},      // Japanese
      {"batang", "\xEC\x84\xA4\xEC\xB9\x98"},                                // Korean
      {"Times New Roman", "\xD8\xAA\xD8\xAB\xD8\xA8\xD9\x8A\xD8\xAA"},        // Arabic
      {"Times New Roman", "\xD0\xA3\xD1\x81\xD1\x82\xD0\xB0\xD0\xBD\xD0\xBE\xD0\xB2\xD0\xBA\xD0\xB0"},  // Russian
      {"Times New Roman", "Instala\xC3\xA7\xC3\xA3o"},                        // Portuguese
      {"Microsoft YaHei", "\xE0\xB8\x95\xE0\xB8\xB4\xE0\xB8\x94\xE0\xB8\x95\xE0\xB8\xB1\xE0\xB9\x89\xE0\xB8\x87"},  // Thai
      {"Microsoft YaHei", "\xE0\xA4\xB8\xE0\xA5\x8D\xE0\xA4\xA5\xE0\xA4\xBE\xE0\xA4\xAA\xE0\xA4\xBF\xE0\xA4\xA4"},  // Hindi
      {"Microsoft YaHei", "Kurulum \xC4\xB0\xC5\x9F"},                       // Turkish
      {"Microsoft YaHei", "Instalace \xC5\xBE\xC3\xA1\xC4\x8D"},              // Czech
  };
  for (const Case& c : cases) {
    FontTable fonts;
    FontSpec fallback;
    fallback.family = c.family;
    fonts.setDefault(fallback);
    RichText text = plainRun(c.text);
    TextLayout layout(text, fonts, TextLook{}, {0, 0, 300, 40});
    EXPECT_EQ(layout.missingGlyphs(), 0) << c.family << ": " << c.text;
    EXPECT_GT(layout.size().cx, 0);
  }
}

TEST(Fonts, MultiLineCaptionsAreCentredLineByLine) {
  Bitmap canvas(200, 60);
  canvas.fill(kWhite);
  FontSpec font;
  font.pixelSize = 12;
  canvas.drawText("a long first line\nx", font, kBlack, {0, 0, 200, 60}, kAlignCenter | kAlignVCenter);
  // The short second line sits in the middle, not at the left edge.
  int leftInk = 0, middleInk = 0;
  for (int y = 31; y < 50; ++y) {
    for (int x = 0; x < 60; ++x) leftInk += canvas.pixel(x, y) != kWhite;
    for (int x = 90; x < 110; ++x) middleInk += canvas.pixel(x, y) != kWhite;
  }
  EXPECT_EQ(leftInk, 0);
  EXPECT_GT(middleInk, 0);
}

}  // namespace
