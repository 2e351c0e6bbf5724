/*
 * Follows a slide from its key to the pixels on screen. The static helpers turn a key of two
 * picture numbers into a start and an end offset on a strip of pictures laid side by side. In the
 * window, startAnimation builds that strip, and then a timer tick or a click on a dot registers
 * the step images that image_play shows, so it has to run before either.
 */
#include "window/slide_animator.h"

#include <gtest/gtest.h>

#include "skinkit/container.h"
#include "skinkit/controls/option.h"
#include "skinkit/controls/progress.h"
#include "window_fixture.h"

namespace window_test {
namespace {

using window::SlideAnimator;

// The key's tens digit is the picture left and its units digit the one entered. The strip ends
// with a copy of picture 1, so 3 to 1 of three slides on from 2w to 3w instead of running back,
// and 1 to 4 of four starts at the copy, 4w, and steps back to 3w. Equal digits or a picture past
// the supported count give no offsets.
TEST(SlideOffsetsTest, KeysOfThreePictures) {
  const int w = window::kPictureWidth;
  EXPECT_EQ(SlideAnimator::slideOffsets(31, 3), std::make_pair(2 * w, 3 * w));
  EXPECT_EQ(SlideAnimator::slideOffsets(13, 3), std::make_pair(0, 2 * w));
  EXPECT_EQ(SlideAnimator::slideOffsets(31, 4), std::make_pair(2 * w, 0));
  EXPECT_EQ(SlideAnimator::slideOffsets(14, 4), std::make_pair(4 * w, 3 * w));
  EXPECT_FALSE(SlideAnimator::slideOffsets(11, 3));
  EXPECT_FALSE(SlideAnimator::slideOffsets(16, 6));
  // The way is split into 25 equal steps: (1950 - 1300) / 25 is 26, so step 1 stands at 1326 and
  // step 25 exactly on the end.
  EXPECT_EQ(SlideAnimator::stepOffset(1300, 1950, 1), 1326);
  EXPECT_EQ(SlideAnimator::stepOffset(1300, 1950, 25), 1950);
  EXPECT_EQ(SlideAnimator::stepOffset(1300, 0, 25), 0);
  // The name is the key followed by the step in two digits, so 1225 below is the last step from
  // picture 1 to 2.
  EXPECT_EQ(SlideAnimator::stepImageName(31, 1), "3101");
}

TEST_F(WindowTest, StripOfTheShippedPictures) {
  window::InstallUIMainWnd& w = open();
  w.startAnimation();
  const skinkit::Bitmap* strip = w.paintManager().image("Merge");
  ASSERT_TRUE(strip);
  // Four slots of 650: the three pictures and the closing copy of the first.
  EXPECT_EQ(strip->width(), 2600);
  EXPECT_EQ(strip->height(), 300);
  ASSERT_TRUE(w.paintManager().hasRegisteredImage("FirstFrame"));
  EXPECT_EQ(w.findControl("image_play")->bkImage(), "FirstFrame");
  EXPECT_TRUE(w.hasTimer(window::kAnimationTimer));
  // The copy of picture 1 at the strip's end.
  const skinkit::Bitmap* first = w.paintManager().image("FirstFrame");
  EXPECT_EQ(strip->pixel(1950 + 5, 5), first->pixel(5, 5));
  EXPECT_EQ(w.animator()->captions().size(), 5u);

  // The timer's tick moves to picture 2 and registers its 25 steps.
  w.animationPeriodMs = 7000;
  // Called directly, so the test does not wait for the 7000 ms period.
  w.OnTimer(window::kAnimationTimer);
  EXPECT_EQ(w.animationIndex, 2);
  EXPECT_TRUE(w.paintManager().hasRegisteredImage("1225"));
  const skinkit::Bitmap* last = w.paintManager().image("1225");
  // The last step must equal picture 2 at rest, whose slot begins at x = 650.
  EXPECT_EQ(last->pixel(5, 5), strip->pixel(650 + 5, 5));
  // A click on dot 1 from picture 2 goes back.
  w.find<skinkit::TabLayout>("main_tablayout")->selectItem(1);
  driver->settle();
  ASSERT_TRUE(driver->click("image_play_option1"));
  EXPECT_EQ(w.animationIndex, 1);
  EXPECT_TRUE(w.paintManager().hasRegisteredImage("2125"));
}

TEST_F(WindowTest, TheSlidesPictureOutlastsTheNextRepaint) {
  window::InstallUIMainWnd& w = open();
  w.find<skinkit::TabLayout>("main_tablayout")->selectItem(1);
  w.startAnimation();
  driver->settle();
  ASSERT_TRUE(driver->click("image_play_option2"));
  // A progress update repaints the window.
  w.find<skinkit::Progress>("install_progress")->setValue(50);
  driver->settle();
  EXPECT_EQ(w.findControl("image_play")->bkImage(), "1225");
  const skinkit::Rect area = w.findControl("image_play")->pos();
  // Counted from the picture's corner; the control's position is added to find the same spot in
  // the window's frame.
  const skinkit::Point probe{300, 210};  // inside the product card, clear of the dots and buttons
  const skinkit::Bitmap& frame = w.frameBitmap();
  EXPECT_EQ(frame.pixel(area.left + probe.x, area.top + probe.y), w.paintManager().image("1225")->pixel(probe.x, probe.y));
  // Without this the check above would prove nothing if both pictures had the same colour at the
  // probe.
  EXPECT_NE(frame.pixel(area.left + probe.x, area.top + probe.y),
            w.paintManager().image("FirstFrame")->pixel(probe.x, probe.y));
  // The window buttons over the picture are drawn over every step.
  ASSERT_TRUE(w.findControl("closebtn")->isShownInTree());
  EXPECT_NE(std::find(w.animator()->overlayForTesting().begin(), w.animator()->overlayForTesting().end(),
                      w.findControl("closebtn")),
            w.animator()->overlayForTesting().end());
}

TEST_F(WindowTest, OnePictureStartsNoTimer) {
  window::InstallUIMainWnd& w = open();
  w.animationFrameCount = 1;
  w.startAnimation();
  EXPECT_FALSE(w.hasTimer(window::kAnimationTimer));
  // Asked for outright, a transition still registers no step when there is one picture.
  w.animator()->playTransition(1, 2, 0);
  EXPECT_FALSE(w.paintManager().hasRegisteredImage("1201"));
}

}  // namespace
}  // namespace window_test
