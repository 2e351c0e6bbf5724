// The window's controls as ATK objects, the GTK 3 way: the canvas widget's accessible holds
// an object per exposed control (skinkit/accessible.h says which, and their role, name,
// states, action and value), which GTK's bridge shows on the AT-SPI bus. After each paint
// syncAccessibleCanvas() brings the objects up to date and emits what changed: children,
// names, states, values and the focus. Nothing is built until an assistive technology asks.
// Window thread (the GTK main thread) only.
#pragma once

typedef struct _GtkWidget GtkWidget;

namespace skinkit {

class Control;
class WindowEvents;

// A drawing area whose accessible is the tree of the window's controls.
GtkWidget* newAccessibleCanvas(WindowEvents& host);
void syncAccessibleCanvas(GtkWidget* canvas);
// A control is going away: its object turns defunct and leaves its parent.
void forgetAccessibleControl(GtkWidget* canvas, Control* control);

}  // namespace skinkit
