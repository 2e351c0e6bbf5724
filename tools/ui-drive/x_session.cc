/*
 * Drives other programs' windows over one X connection: finds them by title and process, sends
 * pointer and key events through the XTest extension, and reads their pixels back. Windows are
 * looked up afresh on each call and nothing about them is cached, as they can move or vanish at
 * any time. The searches rest on shownTopLevels, whose bottom-to-top order decides which window
 * counts as the topmost. click builds on frame, and savePng on pixels.
 */
#include "tools/ui-drive/x_session.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <cairo.h>

#include <memory>
#include <thread>

namespace ui_drive {
namespace {

Display* asDisplay(void* display) { return static_cast<Display*>(display); }

// Prefers the UTF-8 title of the window manager conventions and falls back to the older WM_NAME
// when that is absent or empty.
std::string windowTitle(Display* display, Window window) {
  const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string title;
  // The length is counted in 32-bit units, so up to 4096 bytes of title are read.
  if (XGetWindowProperty(display, window, netName, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
          Success &&
      data) {
    title.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
  }
  if (title.empty()) {
    char* name = nullptr;
    if (XFetchName(display, window, &name) && name) {
      title = name;
      XFree(name);
    }
  }
  return title;
}

// Shown children of the root window, bottom to top.
std::vector<Window> shownTopLevels(Display* display) {
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  std::vector<Window> shown;
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return shown;
  for (unsigned i = 0; i < count; ++i) {
    XWindowAttributes attributes;
    // Fails for a window destroyed since XQueryTree listed it, which is then skipped.
    if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable) {
      shown.push_back(children[i]);
    }
  }
  if (children) XFree(children);
  return shown;
}

// X errors (a window gone between two calls) are expected here and not fatal.
int ignoreErrors(Display*, XErrorEvent*) { return 0; }

}  // namespace

XSession::XSession(const std::string& displayName) {
  // The handler applies to the whole process. Xlib's default one would end the program at the
  // first error, such as a request for a window that has just closed.
  XSetErrorHandler(ignoreErrors);
  display_ = XOpenDisplay(displayName.c_str());
}

XSession::~XSession() {
  if (display_) XCloseDisplay(asDisplay(display_));
}

// Matches the full title. A positive pid keeps only that process's windows, 0 keeps all, and a
// negative one leaves a process out: -42 skips those of 42. A window that names no process has
// owner 0, so it fails a positive filter and passes a negative one.
std::vector<XWindowId> XSession::windows(const std::string& title, int pid) {
  std::vector<XWindowId> found;
  if (!display_) return found;
  Display* display = asDisplay(display_);
  for (Window window : shownTopLevels(display)) {
    if (windowTitle(display, window) != title) continue;
    const int owner = processOf(window);
    if (pid > 0 && owner != pid) continue;
    if (pid < 0 && owner == -pid) continue;
    found.push_back(window);
  }
  return found;
}

// Looks at least once, even with a timeout of zero. Of several matches the topmost is returned,
// being last in stacking order.
std::optional<XWindowId> XSession::waitForWindow(const std::string& title, int pid, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  do {
    const auto found = windows(title, pid);
    if (!found.empty()) return found.back();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (std::chrono::steady_clock::now() < deadline);
  return std::nullopt;
}

bool XSession::isShown(XWindowId window) {
  if (!display_) return false;
  XWindowAttributes attributes;
  return XGetWindowAttributes(asDisplay(display_), window, &attributes) && attributes.map_state == IsViewable;
}

// A window that is merely hidden counts as gone, like a destroyed one, because isShown is false
// for both.
bool XSession::waitUntilGone(XWindowId window, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (isShown(window)) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// Returns 0 when the window does not state its process.
int XSession::processOf(XWindowId window) {
  if (!display_) return 0;
  Display* display = asDisplay(display_);
  const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  int pid = 0;
  if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
          Success &&
      data) {
    // Xlib hands over 32-bit property items as longs, which take 8 bytes on 64-bit Linux, hence
    // the unsigned long.
    if (count == 1 && format == 32) pid = static_cast<int>(*reinterpret_cast<unsigned long*>(data));
    XFree(data);
  }
  return pid;
}

bool XSession::isOnTop(XWindowId window) {
  if (!display_) return false;
  const auto shown = shownTopLevels(asDisplay(display_));
  return !shown.empty() && shown.back() == window;
}

std::optional<skinkit::Rect> XSession::frame(XWindowId window) {
  if (!display_) return std::nullopt;
  Display* display = asDisplay(display_);
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes)) return std::nullopt;
  int x = 0, y = 0;
  Window child = 0;
  // The attributes' own x and y are relative to the parent, which may be a window manager's frame,
  // so the window's origin is translated to the root instead.
  XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
  return skinkit::Rect{x, y, x + attributes.width, y + attributes.height};
}

// Clicks at `p` within the window: with the window at 200,100 and p at 30,40 the pointer goes to
// 230,140. The events are aimed at the screen position, not at the window, so a window covering
// that spot would receive them.
bool XSession::click(XWindowId window, skinkit::Point p) {
  const auto place = frame(window);
  if (!place) return false;
  Display* display = asDisplay(display_);
  const int x = place->left + p.x;
  const int y = place->top + p.y;
  // A move first, and a pause, so that the control sees the pointer enter as a user's would.
  XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
  // Sends the buffered request before the pause; otherwise the move and the press could reach the
  // server together.
  XSync(display, False);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  XTestFakeButtonEvent(display, 1, True, CurrentTime);
  XSync(display, False);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  XTestFakeButtonEvent(display, 1, False, CurrentTime);
  XSync(display, False);
  return true;
}

bool XSession::pressKey(const std::string& keyName) {
  if (!display_) return false;
  Display* display = asDisplay(display_);
  // "Shift+Tab" holds Shift around the key.
  const bool shifted = keyName.rfind("Shift+", 0) == 0;
  // "Shift+" is six characters, so "Shift+Tab" leaves "Tab".
  const std::string name = shifted ? keyName.substr(6) : keyName;
  const KeySym symbol = XStringToKeysym(name.c_str());
  const KeyCode code = symbol == NoSymbol ? 0 : XKeysymToKeycode(display, symbol);
  const KeyCode shift = XKeysymToKeycode(display, XK_Shift_L);
  // Everything is checked before the first event, so a failure cannot leave Shift held down. 0 is
  // never a valid key code.
  if (code == 0 || (shifted && shift == 0)) return false;
  if (shifted) XTestFakeKeyEvent(display, shift, True, CurrentTime);
  XTestFakeKeyEvent(display, code, True, CurrentTime);
  XTestFakeKeyEvent(display, code, False, CurrentTime);
  if (shifted) XTestFakeKeyEvent(display, shift, False, CurrentTime);
  XSync(display, False);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return true;
}

// Returns the pixels row by row, so the one at x, y has the index y * width + x. Window 0 means
// the whole screen, and an empty area the whole window. The result is empty on failure, for
// instance when XGetImage refuses an area that reaches outside the window.
std::vector<std::uint32_t> XSession::pixels(XWindowId window, skinkit::Rect area) {
  std::vector<std::uint32_t> result;
  if (!display_) return result;
  Display* display = asDisplay(display_);
  if (window == 0) window = DefaultRootWindow(display);
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes)) return result;
  if (area.empty()) area = {0, 0, attributes.width, attributes.height};
  XImage* image = XGetImage(display, window, area.left, area.top, static_cast<unsigned>(area.width()),
                            static_cast<unsigned>(area.height()), AllPlanes, ZPixmap);
  if (!image) return result;
  result.reserve(static_cast<std::size_t>(area.width()) * static_cast<std::size_t>(area.height()));
  for (int y = 0; y < area.height(); ++y) {
    // Keeps the low 24 bits, dropping whatever the server puts in the unused upper byte.
    for (int x = 0; x < area.width(); ++x) result.push_back(static_cast<std::uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF);
  }
  XDestroyImage(image);
  return result;
}

bool XSession::savePng(XWindowId window, const std::filesystem::path& path) {
  if (!display_) return false;
  Display* display = asDisplay(display_);
  const XWindowId target = window == 0 ? DefaultRootWindow(display) : window;
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, target, &attributes)) return false;
  const std::vector<std::uint32_t> data = pixels(target);
  if (data.empty()) return false;
  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, attributes.width, attributes.height), cairo_surface_destroy);
  // Cairo requires a flush before its memory is written directly, and mark_dirty afterwards so
  // that it takes notice of the change.
  cairo_surface_flush(surface.get());
  unsigned char* bytes = cairo_image_surface_get_data(surface.get());
  const int stride = cairo_image_surface_get_stride(surface.get());
  for (int y = 0; y < attributes.height; ++y) {
    // Rows are addressed by the stride in bytes, which cairo chooses and which may exceed four
    // times the width. Each pixel is a 32-bit number in the machine's byte order, so the values
    // can be stored as they are.
    auto* row = reinterpret_cast<std::uint32_t*>(bytes + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < attributes.width; ++x) row[x] = data[static_cast<std::size_t>(y) * attributes.width + x];
  }
  cairo_surface_mark_dirty(surface.get());
  // A bare file name has no folder to make; a folder that cannot be made fails the write below.
  std::error_code ignored;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ignored);
  return cairo_surface_write_to_png(surface.get(), path.c_str()) == CAIRO_STATUS_SUCCESS;
}

}  // namespace ui_drive
