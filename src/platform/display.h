// The primary display's current mode. Reentrant; opens its own connection to the display
// server on every call, so any thread may ask.
#pragma once

#include <optional>

namespace platform {

struct DisplayMode {
  int pixelWidth = 0;    // the mode the display runs in
  int pixelHeight = 0;
  int desktopWidth = 0;  // the width the desktop gives that display (differs when scaled)
};

// Absent when no display can be reached.
std::optional<DisplayMode> primaryDisplayMode();

}  // namespace platform
