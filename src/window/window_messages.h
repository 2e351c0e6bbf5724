// The window messages posted to the main window (wParam and lParam 0). Any thread may post.
#pragma once

#include <cstdint>

#include "skinkit/window.h"

namespace window {

// The language switch hid install_setting and license_link; they come back.
inline constexpr std::uint32_t WM_SHOW_SETTING_LINKS = skinkit::kWmUser + 1;
// A run has ended: the window is shown again, collapsed and centred.
inline constexpr std::uint32_t WM_INSTALL_ENDED = skinkit::kWmUser + 2;
// A message box's answer: the download and its task-info file are deleted.
inline constexpr std::uint32_t WM_CLEAR_APP_DATA = skinkit::kWmUser + 4;

}  // namespace window
