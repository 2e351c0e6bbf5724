// A real GTK window on a private Xvfb display: it maps, paints, and a button clicked
// through the display reaches the window as a "click".
#include <gtest/gtest.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include "gtk_sample_display.h"
#include "skinkit/backend/gtk_backend.h"
#include "skinkit/container.h"

namespace {

using namespace skinkit;
using skinkit_test::RecordingWindow;

TEST(GtkWindow, ButtonClickedThroughTheDisplayNotifies) {
  skinkit_test::GtkSampleDisplay screen;
  ASSERT_TRUE(screen.ok()) << "Xvfb or GTK did not start";
  Application& app = screen.app();

  RecordingWindow window(app, "Main.xml");
  ASSERT_TRUE(window.create(nullptr, "Sample"));
  window.centerWindow();
  window.show();
  auto* backend = dynamic_cast<GtkBackend*>(window.backend());
  ASSERT_NE(backend, nullptr);
  GtkWidget* widget = backend->window();

  bool timedOut = false;
  app.loop().postDelayed(10000, [&] { timedOut = true; });
  app.loop().runUntil([&] { return timedOut || (gtk_widget_get_mapped(widget) && window.frameBitmap().width() == 400); });
  ASSERT_FALSE(timedOut) << "the window never mapped";
  // Let the first frame reach the server.
  bool drawn = false;
  app.loop().postDelayed(100, [&] { drawn = true; });
  app.loop().runUntil([&] { return drawn; });

  GdkWindow* canvas = gtk_widget_get_window(backend->canvas());
  ASSERT_NE(canvas, nullptr);
  Point target = window.findControl("ok_btn")->pos().center();
  int originX = 0, originY = 0;
  gdk_window_get_origin(canvas, &originX, &originY);
  // The X server's test extension moves the pointer and presses as a real mouse would.
  Display* x = GDK_DISPLAY_XDISPLAY(gdk_window_get_display(canvas));
  ASSERT_TRUE(XTestFakeMotionEvent(x, -1, originX + target.x, originY + target.y, CurrentTime));
  ASSERT_TRUE(XTestFakeButtonEvent(x, 1, True, CurrentTime));
  ASSERT_TRUE(XTestFakeButtonEvent(x, 1, False, CurrentTime));
  XFlush(x);
  app.loop().runUntil([&] { return timedOut || !window.clicks.empty(); });
  EXPECT_EQ(window.clicks, (std::vector<std::string>{"ok_btn"}));
  EXPECT_EQ(window.frameBitmap().pixel(375, 15), 0xFFFF0000u);

  // An edit gets a native entry while it is typed in; Enter ends it and the text lands.
  window.find<TabLayout>("pages")->selectItem(1);
  app.loop().runPending();
  Point edit = window.findControl("path_edit")->pos().center();
  XTestFakeMotionEvent(x, -1, originX + edit.x, originY + edit.y, CurrentTime);
  XTestFakeButtonEvent(x, 1, True, CurrentTime);
  XTestFakeButtonEvent(x, 1, False, CurrentTime);
  XFlush(x);
  bool focused = false;
  app.loop().postDelayed(300, [&] { focused = true; });
  app.loop().runUntil([&] { return focused; });
  for (KeySym key : {XK_End, XK_slash, XK_x, XK_Return}) {
    XTestFakeKeyEvent(x, XKeysymToKeycode(x, key), True, CurrentTime);
    XTestFakeKeyEvent(x, XKeysymToKeycode(x, key), False, CurrentTime);
  }
  XFlush(x);
  app.loop().runUntil([&] { return timedOut || window.controlText("path_edit") != "/opt/corvane"; });
  EXPECT_EQ(window.controlText("path_edit").value_or(""), "/opt/corvane/x");

  // The system close (Alt+F4 or the window manager) goes through the window's handler.
  window.sendSysCommand(SysCommand::Close);
  app.loop().runPending();
  EXPECT_EQ(window.finalMessages, 1);
}

}  // namespace
