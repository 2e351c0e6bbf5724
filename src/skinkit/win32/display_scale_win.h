// The display's scale as a Win32 window sees it: the DPI of the monitor a window is on (per
// monitor where the system tells it, else the system's), and the message font made for a DPI.
// The functions of newer systems are looked up at run time, so the program still starts on
// systems without them. Any thread.
#pragma once

#include <windows.h>

namespace skinkit {

inline constexpr UINT kBaseDpi = 96;

// The DPI the window is drawn at: its monitor's under per-monitor awareness, else the system's.
UINT dpiOfWindow(HWND window);
// The system's message font at `dpi` (the one dialogs use); null when the system names none.
HFONT messageFontForDpi(UINT dpi);

}  // namespace skinkit
