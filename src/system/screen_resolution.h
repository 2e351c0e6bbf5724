// The pixel size of the primary display and its scaling factor, for telemetry
// ("%d*%d"). Reentrant; asks the display server on every call.
#pragma once

#include <optional>

#include "platform/display.h"

namespace FuntionImpl {

// Width and height receive the display mode's pixels; the result is the mode's width over
// the width the desktop gives the display (1.0 unscaled). Without a display: 0, 0 and 1.0.
double screenResolution(int& width, int& height);

double screenResolutionFor(const std::optional<platform::DisplayMode>& mode, int& width, int& height);

}  // namespace FuntionImpl
