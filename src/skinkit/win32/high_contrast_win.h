// The user's high-contrast theme as Win32 tells it: whether one is on, and its system colours.
// Any thread.
#pragma once

#include <optional>

#include "skinkit/contrast.h"

namespace skinkit {

// The theme's colours while high contrast is on (or `forced`: a test on a system that cannot
// switch it on, whose colours are still the system's), else nothing.
std::optional<ContrastColors> highContrastColors(bool forced = false);

}  // namespace skinkit
