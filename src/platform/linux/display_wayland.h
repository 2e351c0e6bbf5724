// The display mode as a Wayland compositor announces it, for display_linux.cc. Opens its own
// connection on every call; any thread.
#pragma once

#include <optional>

#include "platform/display.h"

namespace platform {

// Whether the window goes to a Wayland compositor (as GDK chooses): no X call is made then.
bool prefersWayland();
// Absent when no compositor answers or it announces no output with a mode.
std::optional<DisplayMode> waylandDisplayMode();

}  // namespace platform
