// The finish button's two ends of a run: starting the installed product (directly, or
// through the launch-hint window that holds the screen while it starts) and ending the
// installer; or, in package mode, showing the downloaded file in the desktop's file
// manager. Window thread (checked in debug builds).
#pragma once

#include "telemetry/event_sink.h"
#include "window/install_ui_main_wnd.h"
#include "window/process_exit.h"

namespace launch {

// The finish button in installer mode, with its .NET check first. With a hold time (the
// session's Gif_duration) the main window hides and the launch-hint window runs until the
// process ends; without one the product is started here, a failure is shown in a plain
// message box, and the message loop is ended. Returns only where `exit` lets the program go on (tests).
void LaunchProduct(window::InstallUIMainWnd& window, EventSink& events, window::ProcessExit& exit);

// The finish button in package mode: the downloaded file, selected in the file manager.
void RevealDownloadedFile(window::InstallUIMainWnd& window);

}  // namespace launch
