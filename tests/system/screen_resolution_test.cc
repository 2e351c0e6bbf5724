#include "system/screen_resolution.h"

#include <gtest/gtest.h>

#include "support/scoped_environment.h"
#include "support/xvfb_display.h"

namespace {

using FuntionImpl::screenResolution;
using FuntionImpl::screenResolutionFor;

TEST(ScreenResolution, ScaleIsTheModesWidthOverTheDesktopsWidth) {
  int width = -1;
  int height = -1;
  EXPECT_DOUBLE_EQ(screenResolutionFor(platform::DisplayMode{2880, 1620, 1920}, width, height), 1.5);
  EXPECT_EQ(width, 2880);
  EXPECT_EQ(height, 1620);
  EXPECT_DOUBLE_EQ(screenResolutionFor(platform::DisplayMode{1920, 1080, 1920}, width, height), 1.0);
  EXPECT_DOUBLE_EQ(screenResolutionFor(platform::DisplayMode{1920, 1080, 0}, width, height), 1.0);
}

TEST(ScreenResolution, WithoutADisplay) {
  testing_support::ScopedEnvironment env;
  env.unset("DISPLAY").unset("WAYLAND_DISPLAY");
  int width = -1;
  int height = -1;
  EXPECT_DOUBLE_EQ(screenResolution(width, height), 1.0);
  EXPECT_EQ(width, 0);
  EXPECT_EQ(height, 0);

  env.set("DISPLAY", ":4242");  // nobody there
  EXPECT_DOUBLE_EQ(screenResolution(width, height), 1.0);
  EXPECT_EQ(width, 0);
}

TEST(ScreenResolution, ReadsTheVirtualDisplaysMode) {
  testing_support::XvfbDisplay display(1366, 768);
  ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
  testing_support::ScopedEnvironment env;
  env.set("DISPLAY", display.name());
  int width = 0;
  int height = 0;
  EXPECT_DOUBLE_EQ(screenResolution(width, height), 1.0);
  EXPECT_EQ(width, 1366);
  EXPECT_EQ(height, 768);
}

}  // namespace
