// Arabic mirrors the window as a right-to-left desktop does: the consent box and the Settings
// link swap sides, the progress fills from the right, the language list's arrow moves to its
// left end and its text to the right; every other language keeps its layout.
#include <gtest/gtest.h>

#include "skinkit/container.h"
#include "skinkit/controls/progress.h"
#include "tables/language_table.h"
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
  ASSERT_TRUE(tables::isRightToLeft(kArabic));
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

// The colours of a column band of `box`, read from its left end or (`fromRight`) its right end.
std::vector<skinkit::Argb> band(const skinkit::Bitmap& frame, skinkit::Rect box, int from, int to, bool fromRight) {
  std::vector<skinkit::Argb> colours;
  for (int y = box.top; y < box.bottom; ++y)
    for (int x = from; x < to; ++x) colours.push_back(frame.pixel(fromRight ? box.right - 1 - x : box.left + x, y));
  return colours;
}

// Whether some pixel of the band differs from the band's first column (the list's plain fill).
bool inked(const std::vector<skinkit::Argb>& colours, int width) {
  for (std::size_t i = 0; i < colours.size(); ++i)
    if (colours[i] != colours[i - i % width]) return true;
  return false;
}

TEST_F(RightToLeftTest, ArabicMirrorsTheLanguageListAsADesktopComboBox) {
  auto& w = open();
  w.expand();
  w.find<skinkit::TabLayout>("set_layout")->selectItem(1);  // the settings: the language list
  driver->settle();
  struct Look {
    skinkit::Rect box;
    std::vector<skinkit::Argb> arrowEnd, otherEnd;
  };
  auto look = [&](int language) {
    useLanguage(language);
    const skinkit::Rect box = at("language_combox");
    const skinkit::Bitmap& frame = w.frameBitmap();
    const bool rtl = tables::isRightToLeft(language);
    // The arrow's end (30 pixels from the outer edge), and the text's first pixels at the other
    // end, past its padding of 12.
    return Look{box, band(frame, box, 0, 30, !rtl), band(frame, box, 12, 40, rtl)};
  };
  const Look english = look(0), arabic = look(kArabic), french = look(5);
  const int width = w.clientSize().cx;
  EXPECT_EQ(arabic.box, (skinkit::Rect{width - english.box.right, english.box.top, width - english.box.left,
                                       english.box.bottom}));
  // The arrow is drawn mirrored at the left end; the text starts at the right end.
  EXPECT_EQ(arabic.arrowEnd, english.arrowEnd);
  EXPECT_TRUE(inked(english.otherEnd, 28));
  EXPECT_TRUE(inked(arabic.otherEnd, 28));
  EXPECT_EQ(french.box, english.box);
  EXPECT_EQ(french.arrowEnd, english.arrowEnd);
}

}  // namespace
}  // namespace window_test
