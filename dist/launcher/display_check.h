// Whether a graphical session can take the installer's window, asked before anything is
// unpacked so that a start without one ends with one clear line instead of GTK's warnings.
#pragma once

namespace dist {

// True when WAYLAND_DISPLAY names a socket that exists, or DISPLAY names a remote display or a
// local X server whose socket accepts a connection.
bool graphicalDisplayAnswers();

}  // namespace dist
