// The installer's own main window (InstallUIMainWnd) and message boxes (MessageBoxWnd), driven
// headless through every state a run shows, each state handed to a callback to be saved and
// checked. The window is reached as a user reaches it (clicks on the fold-out toggles, Browse,
// Install, the carousel's dots, "Try again"); what the install workflow does to the window
// (running page, progress, finish and failure areas) is played by a stand-in that makes the
// same changes. Window thread.
#pragma once

#include <functional>
#include <string>

#include "skinkit/application.h"
#include "skinkit/window.h"

namespace skinreview {

// A state of a window, named as its picture is (install, settings, running_2, message_7, …).
using Shot = std::function<void(skinkit::Window& window, const std::string& name)>;

// Points the window's folders (temporary, desktop, registry) into `scratch`, so that the
// review touches none of the user's files. Call before the first window.
void redirectUserFolders(const std::string& scratch);

// Opens the main window in language `languageIndex` and hands every state to `shot`: install,
// licence, settings, running_1 … running_n (the carousel's pictures), finished (start_app),
// shortcut_hint (text_startshortcut), failed, and message_<kind> for every kind of box.
// Answers how many of the user's steps found nothing to act on (each is told on stderr).
int reviewMainWindow(skinkit::Application& app, int languageIndex, const Shot& shot);

}  // namespace skinreview
