/*
 * Asks Windows whether high contrast is on and, if it is or the caller forces it, returns the
 * current system colours as opaque values, a snapshot that does not follow later theme changes.
 */
#include "skinkit/win32/high_contrast_win.h"

#include <windows.h>

namespace skinkit {
namespace {

Argb systemColor(int index) {
  // A COLORREF keeps red in its lowest byte, so red and blue change places: 0x00D77800 becomes
  // 0xFF0078D7.
  const COLORREF c = GetSysColor(index);
  return 0xFF000000u | (static_cast<Argb>(GetRValue(c)) << 16) | (static_cast<Argb>(GetGValue(c)) << 8) | GetBValue(c);
}

}  // namespace

std::optional<ContrastColors> highContrastColors(bool forced) {
  HIGHCONTRASTW theme{};
  theme.cbSize = sizeof(theme);
  // A failed query counts as off.
  const bool on = SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof(theme), &theme, 0) && (theme.dwFlags & HCF_HIGHCONTRASTON);
  if (!on && !forced) return std::nullopt;
  ContrastColors colors;
  colors.window = systemColor(COLOR_WINDOW);
  colors.windowText = systemColor(COLOR_WINDOWTEXT);
  colors.link = systemColor(COLOR_HOTLIGHT);
  colors.highlight = systemColor(COLOR_HIGHLIGHT);
  colors.grayText = systemColor(COLOR_GRAYTEXT);
  colors.buttonFace = systemColor(COLOR_BTNFACE);
  colors.buttonText = systemColor(COLOR_BTNTEXT);
  return colors;
}

}  // namespace skinkit
