/*
 * Derives pixel size and scaling from a display mode: 2880 pixels on a 1440-wide desktop give 2.0.
 */
#include "system/screen_resolution.h"

namespace FuntionImpl {

double screenResolutionFor(const std::optional<platform::DisplayMode>& mode, int& width, int& height) {
  width = mode ? mode->pixelWidth : 0;
  height = mode ? mode->pixelHeight : 0;
  // Avoids dividing by zero; a mode without a usable desktop width still reports its pixels.
  if (!mode || mode->desktopWidth <= 0) return 1.0;
  return static_cast<double>(mode->pixelWidth) / mode->desktopWidth;
}

double screenResolution(int& width, int& height) {
  return screenResolutionFor(platform::primaryDisplayMode(), width, height);
}

}  // namespace FuntionImpl
