// The primary screen's size as the system metrics give it.
#include <windows.h>

#include "platform/display.h"

namespace platform {

std::optional<DisplayMode> primaryDisplayMode() {
  DEVMODEW mode{};
  // EnumDisplaySettingsW reads dmSize to learn which version of the structure it may fill, so it
  // is set before the call.
  mode.dmSize = sizeof(mode);
  const int desktopWidth = GetSystemMetrics(SM_CXSCREEN);
  // GetSystemMetrics gives 0 on failure, which ends the query; a failing EnumDisplaySettingsW
  // below only makes the pixel size fall back to the metrics.
  if (desktopWidth <= 0) return std::nullopt;
  DisplayMode display;
  display.desktopWidth = desktopWidth;
  if (EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &mode)) {
    display.pixelWidth = static_cast<int>(mode.dmPelsWidth);
    display.pixelHeight = static_cast<int>(mode.dmPelsHeight);
  } else {
    display.pixelWidth = desktopWidth;
    display.pixelHeight = GetSystemMetrics(SM_CYSCREEN);
  }
  return display;
}

}  // namespace platform
