// Arabic mirrors the window as a right-to-left desktop does: the consent box and the Settings
// link swap sides, the progress fills from the right; every other language keeps its layout.
#include <gtest/gtest.h>

#include "skinkit/container.h"
#include "skinkit/controls/progress.h"
#include "window/language_table.h"
#include "window_fixture.h"

namespace window_test {
namespace {

constexpr int kArabic = 8;

class RightToLeftTest : public WindowTest {
 protected:
  skinkit::Rect at(const char* control) { return wnd->findControl(control)->pos(); }
};

TEST_F(RightToLeftTest, ArabicMirrorsTheWindowAndOnlyArabic) {
  auto& w = open();
  ASSERT_TRUE(window::isRightToLeft(kArabic));
  useLanguage(0);
  const skinkit::Rect consent = at("license_checkbox"), settings = at("install_setting"), close = at("closebtn");
  ASSERT_LT(consent.left, settings.left);

  useLanguage(kArabic);
  const int width = w.clientSize().cx;
  EXPECT_EQ(at("license_checkbox"), (skinkit::Rect{width - consent.right, consent.top, width - consent.left, consent.bottom}));
  EXPECT_GT(at("license_checkbox").left, at("install_setting").left);
  EXPECT_LT(at("closebtn").left, close.left);

  // The progress bar fills from its right end.
  w.find<skinkit::TabLayout>("main_tablayout")->selectItem(1);
  auto* progress = w.find<skinkit::Progress>("install_progress");
  progress->setValue(30);
  driver->settle();
  const skinkit::Rect bar = progress->pos();
  const int middle = (bar.top + bar.bottom) / 2;
  const skinkit::Bitmap& frame = w.frameBitmap();
  const skinkit::Argb filled = frame.pixel(bar.right - 3, middle), empty = frame.pixel(bar.left + 3, middle);
  EXPECT_NE(filled, empty);
  EXPECT_NE(frame.pixel(bar.right - bar.width() / 5, middle), empty);  // a gradient: not one colour
  EXPECT_EQ(frame.pixel(bar.left + bar.width() / 2, middle), empty);

  // Back to another language: the layout of before.
  w.find<skinkit::TabLayout>("main_tablayout")->selectItem(0);
  useLanguage(5);
  EXPECT_EQ(at("license_checkbox"), consent);
  EXPECT_EQ(at("closebtn"), close);
}

}  // namespace
}  // namespace window_test
