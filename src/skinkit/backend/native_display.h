// The platform's own display beside the headless one: GTK on Linux, Win32 on Windows.
// Window thread.
#pragma once

#include <memory>

#include "skinkit/backend/window_backend.h"

namespace skinkit {

enum class Backend;

// Which backend the platform's display is (Backend::Gtk or Backend::Win32).
Backend nativeBackend();
// Connects to the display; false when none answers (the window then runs headless).
bool connectNativeDisplay();
// What text needs before the first layout, with or without a display.
void prepareText();
std::unique_ptr<WindowBackend> createNativeBackend(WindowEvents& events);

}  // namespace skinkit
