/*
 * Turns backend calls into GTK calls and GTK signals into WindowEvents calls. create() stacks a
 * fixed container and the canvas inside the window; present() stores the painted frame in shown_,
 * and the draw handler copies it to the screen. The text entry and the drop-down each keep one
 * pending callback, which is moved out and cleared before it runs, so it runs at most once and may
 * itself open the next entry or menu. frame_ is the placement that show() and applyShape() work
 * from; setFrame() and configure events change it.
 */
#include "skinkit/backend/gtk_backend.h"

#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

#include <algorithm>
#include <cmath>
#include <mutex>

#include "skinkit/backend/gtk_accessible.h"
#include "skinkit/gtk/cairo_canvas.h"

namespace skinkit {

// The first answer is final: a failed connection is not tried again by later calls.
bool initGtk() {
  static std::once_flag once;
  static bool ready = false;
  std::call_once(once, [] {
    // The program formats numbers itself; GTK must not switch the C locale under it.
    gtk_disable_setlocale();
    // Windows are drawn with Cairo into memory; loading the GL driver for nothing would
    // cost some 50 MiB and a good part of the start-up. A value the user set is kept.
    g_setenv("GDK_GL", "disable", FALSE);
    // Comes after the two settings above, which GTK reads while it starts. Unlike gtk_init(), this
    // returns false without a display and does not end the process.
    ready = gtk_init_check(nullptr, nullptr);
  });
  return ready;
}

namespace {

// Fractions are cut toward zero, so 12.9 becomes 12 and -0.5 becomes 0.
Point at(double x, double y) { return {static_cast<int>(x), static_cast<int>(y)}; }

// Shift+Tab can arrive as its own keyval or as Tab with the shift bit set; both give BackTab. Keys
// without a case, letters among them, give Other.
Key keyOf(guint keyval, guint state) {
  switch (keyval) {
    case GDK_KEY_ISO_Left_Tab: return Key::BackTab;
    case GDK_KEY_Escape: return Key::Escape;
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter: return Key::Return;
    case GDK_KEY_Tab:
    case GDK_KEY_KP_Tab: return (state & GDK_SHIFT_MASK) ? Key::BackTab : Key::Tab;
    case GDK_KEY_space: return Key::Space;
    case GDK_KEY_Up: return Key::Up;
    case GDK_KEY_Down: return Key::Down;
    case GDK_KEY_Left: return Key::Left;
    case GDK_KEY_Right: return Key::Right;
    default: return Key::Other;
  }
}

}  // namespace

// Handlers with the C signatures GTK expects; `data` is the backend that create() connected.
// Returning TRUE ends the handling of an event, FALSE lets GTK go on with it.
struct GtkBackend::Signals {
  static gboolean draw(GtkWidget*, cairo_t* cr, gpointer data) {
    auto* self = static_cast<GtkBackend*>(data);
    // SOURCE replaces the pixels, alpha included. Blending would let what was there before show
    // through the transparent parts of a frame.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    // A draw can come before the first present(); the canvas is then fully transparent.
    if (self->shown_.empty()) {
      cairo_set_source_rgba(cr, 0, 0, 0, 0);
    } else {
      cairo_set_source_surface(cr, cairoSurface(self->shown_), 0, 0);
    }
    cairo_paint(cr);
    return TRUE;
  }
  static gboolean press(GtkWidget*, GdkEventButton* e, gpointer data) {
    auto* self = static_cast<GtkBackend*>(data);
    // GTK reports a double click as two plain presses plus a GDK_2BUTTON_PRESS; dropping the extra
    // one leaves the window with two onMouseDown calls.
    if (e->button != 1 || e->type != GDK_BUTTON_PRESS || !self->inputEnabled_) return FALSE;
    self->lastButtonTimeRaw_ = e->time;
    // The window learns the position before the press, even if no motion event came first.
    self->events_.onMouseMove(at(e->x, e->y));
    self->events_.onMouseDown(at(e->x, e->y));
    return TRUE;
  }
  static gboolean release(GtkWidget*, GdkEventButton* e, gpointer data) {
    auto* self = static_cast<GtkBackend*>(data);
    if (e->button != 1 || !self->inputEnabled_) return FALSE;
    self->events_.onMouseUp(at(e->x, e->y));
    return TRUE;
  }
  static gboolean motion(GtkWidget*, GdkEventMotion* e, gpointer data) {
    auto* self = static_cast<GtkBackend*>(data);
    if (self->inputEnabled_) self->events_.onMouseMove(at(e->x, e->y));
    return FALSE;
  }
  static gboolean leave(GtkWidget*, GdkEventCrossing*, gpointer data) {
    // Not held back by inputEnabled_, so the window hears that the pointer left even while its
    // input is off.
    static_cast<GtkBackend*>(data)->events_.onMouseLeave();
    return FALSE;
  }
  static gboolean scroll(GtkWidget*, GdkEventScroll* e, gpointer data) {
    auto* self = static_cast<GtkBackend*>(data);
    if (!self->inputEnabled_) return FALSE;
    // Only the sign counts: one event is one step, so a smooth delta_y of -0.3 gives 1, just as
    // GDK_SCROLL_UP does. Sideways scrolling gives 0 and is swallowed without a call.
    int delta = e->direction == GDK_SCROLL_UP ? 1 : e->direction == GDK_SCROLL_DOWN ? -1 : 0;
    if (e->direction == GDK_SCROLL_SMOOTH) delta = e->delta_y < 0 ? 1 : e->delta_y > 0 ? -1 : 0;
    if (delta) self->events_.onWheel(at(e->x, e->y), delta);
    return TRUE;
  }
  static gboolean key(GtkWidget*, GdkEventKey* e, gpointer data) {
    auto* self = static_cast<GtkBackend*>(data);
    if (!self->inputEnabled_) return FALSE;
    // Tested before the entry gets its turn, so Alt+F4 also closes while text is being typed.
    if ((e->state & GDK_MOD1_MASK) && e->keyval == GDK_KEY_F4) {
      self->events_.onSysCommand(SysCommand::Close);
      return TRUE;
    }
    const Key key = keyOf(e->keyval, e->state);
    if (self->entry_ && gtk_widget_has_focus(self->entry_)) {
      if (key != Key::Tab && key != Key::BackTab) return FALSE;  // the entry types
      // The commit callback runs in here, so the window has the new text before it handles the Tab
      // below.
      self->endTextEntry();  // Tab leaves the entry with what was typed
    }
    // Key::Other is passed on and consumed too, which keeps GTK's own key bindings, such as moving
    // the focus, from acting.
    self->events_.onKey(key);
    return TRUE;
  }
  // GTK's default answer to a delete event is to destroy the window; TRUE holds that back.
  static gboolean deleted(GtkWidget*, GdkEvent*, gpointer data) {
    static_cast<GtkBackend*>(data)->events_.onSysCommand(SysCommand::Close);
    return TRUE;  // the window decides whether it closes
  }
  static gboolean state(GtkWidget*, GdkEventWindowState* e, gpointer data) {
    // The event carries the whole new state, so minimising and restoring from the desktop both end
    // up here.
    static_cast<GtkBackend*>(data)->minimized_ = (e->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
    return FALSE;
  }
  static gboolean configured(GtkWidget*, GdkEventConfigure* e, gpointer data) {
    auto* self = static_cast<GtkBackend*>(data);
    // Only the position is taken over, the size stays: a frame at left 100 reported at x 130 is
    // offset by 30.
    self->frame_ = self->frame_.offset(e->x - self->frame_.left, e->y - self->frame_.top);
    return FALSE;
  }
  // Moved to a screen of another scale: the next frame is painted for it.
  static void scaleChanged(GObject*, GParamSpec*, gpointer data) { static_cast<GtkBackend*>(data)->events_.onExposed(); }
  // Enter ends the entry just as losing the focus does. If both happen, the second call finds
  // entry_ null and does nothing.
  static void entryActivated(GtkEntry*, gpointer data) { static_cast<GtkBackend*>(data)->endTextEntry(); }
  // FALSE lets the entry do its own focus-out work afterwards.
  static gboolean entryFocusOut(GtkWidget*, GdkEvent*, gpointer data) {
    static_cast<GtkBackend*>(data)->endTextEntry();
    return FALSE;
  }
  static void itemChosen(GtkMenuItem* item, gpointer data) {
    auto* self = static_cast<GtkBackend*>(data);
    // The position in the full item list given to showDropDown(), hidden items counted.
    int index = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(item), "skinkit-index"));
    auto chosen = std::move(self->chosen_);
    self->chosen_ = nullptr;
    if (chosen) chosen(index);
  }
};

// Harmless after an earlier destroy(), which nulls the pointers it has released.
GtkBackend::~GtkBackend() { destroy(); }

void GtkBackend::create(const std::string& title, Rect frame, WindowBackend* owner, bool layered) {
  frame_ = frame;
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  // GTK holds a reference of its own to a top-level window; this one is ours, and destroy() gives
  // it back.
  g_object_ref_sink(window_);
  gtk_window_set_decorated(GTK_WINDOW(window_), FALSE);
  // A window the user cannot resize takes its size from what its content requests, which is why
  // the canvas gets a size request here and in setFrame().
  gtk_window_set_resizable(GTK_WINDOW(window_), FALSE);
  gtk_window_set_title(GTK_WINDOW(window_), title.c_str());
  // The cast gives null for a null owner or one of another backend; the window then has no
  // transient parent.
  if (auto* gtkOwner = dynamic_cast<GtkBackend*>(owner); gtkOwner && gtkOwner->window_)
    gtk_window_set_transient_for(GTK_WINDOW(window_), GTK_WINDOW(gtkOwner->window_));
  GdkScreen* screen = gtk_widget_get_screen(window_);
  // Per-pixel transparency needs a compositor and a visual with alpha, chosen before the window is
  // realized. App-paintable keeps GTK from filling in the theme's background.
  if (layered && gdk_screen_is_composited(screen)) {
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(screen)) gtk_widget_set_visual(window_, visual);
    gtk_widget_set_app_paintable(window_, TRUE);
  }
  // A fixed container places children by coordinates. With the canvas at 0,0, an area in window
  // units is also the place for the text entry.
  fixed_ = gtk_fixed_new();
  canvas_ = newAccessibleCanvas(events_);
  gtk_widget_set_size_request(canvas_, frame.width(), frame.height());
  // A drawing area does not ask for these events by itself; without the mask the pointer handlers
  // below would not be called.
  gtk_widget_add_events(canvas_, GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                                     GDK_LEAVE_NOTIFY_MASK | GDK_SCROLL_MASK);
  gtk_fixed_put(GTK_FIXED(fixed_), canvas_, 0, 0);
  gtk_container_add(GTK_CONTAINER(window_), fixed_);
  g_signal_connect(canvas_, "draw", G_CALLBACK(&Signals::draw), this);
  g_signal_connect(canvas_, "notify::scale-factor", G_CALLBACK(&Signals::scaleChanged), this);
  g_signal_connect(canvas_, "button-press-event", G_CALLBACK(&Signals::press), this);
  g_signal_connect(canvas_, "button-release-event", G_CALLBACK(&Signals::release), this);
  g_signal_connect(canvas_, "motion-notify-event", G_CALLBACK(&Signals::motion), this);
  g_signal_connect(canvas_, "leave-notify-event", G_CALLBACK(&Signals::leave), this);
  g_signal_connect(canvas_, "scroll-event", G_CALLBACK(&Signals::scroll), this);
  g_signal_connect(window_, "key-press-event", G_CALLBACK(&Signals::key), this);
  g_signal_connect(window_, "delete-event", G_CALLBACK(&Signals::deleted), this);
  g_signal_connect(window_, "window-state-event", G_CALLBACK(&Signals::state), this);
  g_signal_connect(window_, "configure-event", G_CALLBACK(&Signals::configured), this);
  gtk_window_move(GTK_WINDOW(window_), frame.left, frame.top);
  gtk_window_resize(GTK_WINDOW(window_), frame.width(), frame.height());
  // Shows the content only; the window itself stays hidden until show().
  gtk_widget_show_all(fixed_);
  // A box owned by another window is read out as an alert when it comes up.
  if (owner) atk_object_set_role(gtk_widget_get_accessible(window_), ATK_ROLE_ALERT);
}

// Pending callbacks are dropped without being run, so text still being typed is not committed.
void GtkBackend::destroy() {
  commit_ = nullptr;
  chosen_ = nullptr;
  if (menu_) {
    gtk_widget_destroy(menu_);
    menu_ = nullptr;
  }
  if (window_) {
    // Handlers go first: tearing down the widgets can emit signals, such as the entry's focus-out,
    // that would call back into this object.
    g_signal_handlers_disconnect_by_data(window_, this);
    if (canvas_) g_signal_handlers_disconnect_by_data(canvas_, this);
    if (entry_) g_signal_handlers_disconnect_by_data(entry_, this);
    gtk_widget_destroy(window_);
    g_object_unref(window_);
    // The container, canvas and entry were destroyed along with the window that held them.
    window_ = fixed_ = canvas_ = entry_ = nullptr;
  }
}

void GtkBackend::setTitle(const std::string& title) {
  if (window_) gtk_window_set_title(GTK_WINDOW(window_), title.c_str());
}

void GtkBackend::setIcon(const Bitmap& icon) {
  if (!window_ || icon.empty()) return;
  // The pixbuf is a copy of the pixels and the window takes its own reference to it, so ours is
  // released below.
  GdkPixbuf* pixbuf = gdk_pixbuf_get_from_surface(cairoSurface(icon), 0, 0, icon.width(), icon.height());
  if (!pixbuf) return;
  gtk_window_set_icon(GTK_WINDOW(window_), pixbuf);
  g_object_unref(pixbuf);
}

void GtkBackend::setRoundCorner(Size round) {
  round_ = round;
  applyShape();
}

// The window keeps every pixel but those outside the quarter ellipses at its corners.
void GtkBackend::applyShape() {
  if (!window_ || round_.cx <= 0 || round_.cy <= 0) return;
  const int w = frame_.width(), h = frame_.height();
  // round_ holds the full width and height of the corner ellipse, so the radii are half of it: 20
  // gives 10. They are capped at a quarter of the window's size. A window less than two units high
  // gives ry 0, and the loop with its division is not entered.
  const double rx = std::min(round_.cx, w / 2) / 2.0, ry = std::min(round_.cy, h / 2) / 2.0;
  cairo_rectangle_int_t whole{0, 0, w, h};
  cairo_region_t* region = cairo_region_create_rectangle(&whole);
  for (int y = 0; y < static_cast<int>(std::ceil(ry)); ++y) {
    // Distance of the row's centre from the ellipse's centre, as a share of ry. With both radii
    // 10, row 0 has dy 0.95 and loses 7 pixels at each end, row 5 has 0.45 and loses 1, row 9
    // loses none.
    const double dy = (ry - y - 0.5) / ry;
    const int cut = static_cast<int>(std::lround(rx * (1 - std::sqrt(std::max(0.0, 1 - dy * dy)))));
    if (cut <= 0) continue;
    // The corners mirror each other, so one cut serves row y and row h - 1 - y, left and right.
    for (cairo_rectangle_int_t corner : {cairo_rectangle_int_t{0, y, cut, 1}, {w - cut, y, cut, 1},
                                         {0, h - 1 - y, cut, 1}, {w - cut, h - 1 - y, cut, 1}})
      cairo_region_subtract_rectangle(region, &corner);
  }
  gtk_widget_shape_combine_region(window_, region);
  cairo_region_destroy(region);
}

// On Wayland the compositor places windows and GTK ignores the moves; nothing here depends
// on where the window ended up.
void GtkBackend::show(bool takeFocus) {
  if (!window_) return;
  // Given again on every show, since a window manager may place a window anew after it was hidden.
  gtk_window_move(GTK_WINDOW(window_), frame_.left, frame_.top);
  gtk_widget_show(window_);
  if (minimized_) gtk_window_deiconify(GTK_WINDOW(window_));
  if (takeFocus) gtk_window_present(GTK_WINDOW(window_));
}

// A compositor that guards focus lets a window come forward only with a token of the user's
// action; GTK spends it on the next present.
void GtkBackend::useActivationToken(const std::string& token) {
  if (!window_ || token.empty()) return;
#ifdef GDK_WINDOWING_WAYLAND
  GdkDisplay* display = gtk_widget_get_display(window_);
  // A GTK built with Wayland support may still be running on X, so the display is also tested at
  // run time.
  if (GDK_IS_WAYLAND_DISPLAY(display)) {
    gdk_wayland_display_set_startup_notification_id(display, token.c_str());
    return;
  }
#endif
  gtk_window_set_startup_id(GTK_WINDOW(window_), token.c_str());
}

void GtkBackend::hide() {
  if (window_) gtk_widget_hide(window_);
}

// Stays true while minimised, because iconifying does not hide the widget.
bool GtkBackend::isVisible() const { return window_ && gtk_widget_get_visible(window_); }

void GtkBackend::minimize() {
  if (!window_) return;
  minimized_ = true;  // at once: without a window manager no state event follows
  gtk_window_iconify(GTK_WINDOW(window_));
}

void GtkBackend::restore() {
  if (!window_) return;
  minimized_ = false;
  gtk_window_deiconify(GTK_WINDOW(window_));
}

void GtkBackend::setFrame(Rect frame) {
  frame_ = frame;
  if (!window_) return;
  gtk_widget_set_size_request(canvas_, frame.width(), frame.height());
  gtk_window_resize(GTK_WINDOW(window_), frame.width(), frame.height());
  gtk_window_move(GTK_WINDOW(window_), frame.left, frame.top);
  // The shape is in window coordinates, so one made for the old size would clip a larger window
  // and misplace the corners.
  applyShape();
}

Rect GtkBackend::frame() const { return frame_; }

Rect GtkBackend::workArea() const {
  GdkDisplay* display = window_ ? gtk_widget_get_display(window_) : gdk_display_get_default();
  // There may be no primary monitor, as on Wayland; the first monitor then serves, and without any
  // a fixed area is returned.
  GdkMonitor* monitor = display ? gdk_display_get_primary_monitor(display) : nullptr;
  if (!monitor && display) monitor = gdk_display_get_monitor(display, 0);
  if (!monitor) return {0, 0, 1024, 768};
  GdkRectangle area;
  gdk_monitor_get_workarea(monitor, &area);
  // GDK gives a size, Rect wants edges: y 27 with height 1053 gives bottom 1080.
  return {area.x, area.y, area.x + area.width, area.y + area.height};
}

void GtkBackend::setModal(bool modal) {
  if (window_) gtk_window_set_modal(GTK_WINDOW(window_), modal);
}

double GtkBackend::scaleFactor() const { return canvas_ ? gtk_widget_get_scale_factor(canvas_) : 1; }

void GtkBackend::present(const Bitmap& frame, Rect dirty) {
  // Set before anything is drawn, because the draw handler reads it, possibly before this call
  // returns.
  shown_ = frame;
  if (!canvas_) return;
  gtk_widget_queue_draw_area(canvas_, dirty.left, dirty.top, dirty.width(), dirty.height());
  // A window thread that blocks (a slide of the carousel) still shows each frame.
  if (GdkWindow* gdkWindow = gtk_widget_get_window(canvas_)) {
    // Runs the draw handler now instead of on the next turn of the main loop. The call is
    // deprecated in GTK 3; the macros only silence the warning. Before the canvas is realized
    // there is no GdkWindow and this is skipped.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gdk_window_process_updates(gdkWindow, TRUE);
    G_GNUC_END_IGNORE_DEPRECATIONS
  }
  syncAccessibleCanvas(canvas_);
}

void GtkBackend::forgetControl(Control* control) {
  if (canvas_) forgetAccessibleControl(canvas_, control);
}

// The window manager (on Wayland the compositor) moves the window from here on.
void GtkBackend::beginCaptionDrag(Point screenPoint) {
  // Button 1 and the time noted by the press handler identify the press that starts the drag, so
  // this belongs to the handling of that press.
  if (window_) gtk_window_begin_move_drag(GTK_WINDOW(window_), 1, screenPoint.x, screenPoint.y, lastButtonTimeRaw_);
}

void GtkBackend::beginTextEntry(Rect area, const std::string& text, bool password, int maxChars,
                                std::function<void(std::string)> commit) {
  // An entry still open is committed first, while commit_ still holds its own callback.
  endTextEntry();
  if (!fixed_) return;
  commit_ = std::move(commit);
  entry_ = gtk_entry_new();
  gtk_entry_set_text(GTK_ENTRY(entry_), text.c_str());
  gtk_entry_set_visibility(GTK_ENTRY(entry_), !password);
  // Zero or less means no limit. Text already longer than the limit is cut to it.
  if (maxChars > 0) gtk_entry_set_max_length(GTK_ENTRY(entry_), maxChars);
  gtk_entry_set_has_frame(GTK_ENTRY(entry_), FALSE);
  gtk_widget_set_size_request(entry_, area.width(), area.height());
  gtk_fixed_put(GTK_FIXED(fixed_), entry_, area.left, area.top);
  g_signal_connect(entry_, "activate", G_CALLBACK(&Signals::entryActivated), this);
  g_signal_connect(entry_, "focus-out-event", G_CALLBACK(&Signals::entryFocusOut), this);
  gtk_widget_show(entry_);
  // The key handler leaves typing to the entry only while it has the focus.
  gtk_widget_grab_focus(entry_);
}

void GtkBackend::endTextEntry() {
  if (!entry_) return;
  GtkWidget* entry = entry_;
  // Cleared before the rest, so that a nested call, from the commit callback for instance, returns
  // at once.
  entry_ = nullptr;
  // Copied now, since GTK returns a pointer into the entry's own buffer.
  std::string text = gtk_entry_get_text(GTK_ENTRY(entry));
  g_signal_handlers_disconnect_by_data(entry, this);
  // Not destroyed inside its own signal: hidden now, freed when the loop is idle (held by a
  // reference in case the window goes first).
  gtk_widget_hide(entry);
  // The callback uses only the widget, not the backend, so it may run after the backend is gone.
  g_idle_add(
      [](gpointer w) -> gboolean {
        gtk_widget_destroy(GTK_WIDGET(w));
        g_object_unref(w);
        return G_SOURCE_REMOVE;
      },
      g_object_ref(entry));
  // Moved out first: the callback may begin another entry, whose commit_ must not be wiped
  // afterwards.
  auto commit = std::move(commit_);
  commit_ = nullptr;
  if (commit) commit(std::move(text));
}

void GtkBackend::showDropDown(Rect anchor, const std::vector<std::optional<std::string>>& items, int selected,
                              std::function<void(int)> chosen) {
  if (!canvas_) return;
  // The last menu is kept after a choice and destroyed only here or in destroy(), not inside its
  // item's signal. Closing a menu without choosing calls nothing.
  if (menu_) gtk_widget_destroy(menu_);
  chosen_ = std::move(chosen);
  menu_ = gtk_menu_new();
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!items[i]) continue;  // hidden items are not offered
    GtkWidget* item = gtk_menu_item_new_with_label(items[i]->c_str());
    // With the second of three items hidden, the third is the second row of the menu but still
    // reports 2.
    g_object_set_data(G_OBJECT(item), "skinkit-index", GINT_TO_POINTER(static_cast<int>(i)));
    g_signal_connect(item, "activate", G_CALLBACK(&Signals::itemChosen), this);
    if (static_cast<int>(i) == selected) gtk_menu_shell_select_item(GTK_MENU_SHELL(menu_), item);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu_), item);
  }
  gtk_menu_attach_to_widget(GTK_MENU(menu_), canvas_, nullptr);
  gtk_widget_show_all(menu_);
  GdkRectangle rect{anchor.left, anchor.top, anchor.width(), anchor.height()};
  // Puts the menu's top left corner at the anchor's bottom left: an anchor from 10,20 to 110,44
  // opens it at 10,44 in the canvas.
  gtk_menu_popup_at_rect(GTK_MENU(menu_), gtk_widget_get_window(canvas_), &rect, GDK_GRAVITY_SOUTH_WEST,
                         GDK_GRAVITY_NORTH_WEST, nullptr);
}

std::optional<std::string> GtkBackend::pickFolder(const std::string& title, const std::string& initial) {
  GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
      title.c_str(), window_ ? GTK_WINDOW(window_) : nullptr, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, nullptr, nullptr);
  if (!initial.empty()) gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), initial.c_str());
  std::optional<std::string> answer;
  // Runs a nested main loop until the dialog is answered, so other events are handled meanwhile.
  // Cancelling leaves the answer empty.
  if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(chooser)) == GTK_RESPONSE_ACCEPT) {
    // Null when the chosen place has no local path; the answer then stays empty as well.
    if (char* path = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser))) {
      answer = path;
      g_free(path);
    }
  }
  // A native chooser is not a widget that GTK owns; dropping this reference frees it.
  g_object_unref(chooser);
  return answer;
}

void GtkBackend::showPlainMessage(const std::string& text) {
  // The text goes in through "%s", so a percent sign in it is shown and not read as a format.
  GtkWidget* dialog = gtk_message_dialog_new(window_ ? GTK_WINDOW(window_) : nullptr, GTK_DIALOG_MODAL,
                                             GTK_MESSAGE_OTHER, GTK_BUTTONS_OK, "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), "");
  gtk_window_set_position(GTK_WINDOW(dialog), window_ ? GTK_WIN_POS_CENTER_ON_PARENT : GTK_WIN_POS_CENTER);
  gtk_dialog_run(GTK_DIALOG(dialog));
  // gtk_dialog_run() returns with the dialog still alive, so it is destroyed here.
  gtk_widget_destroy(dialog);
}

}  // namespace skinkit
