// A weston module for tests: the headless backend has no input devices, so it gives the
// compositor a seat with a pointer and a keyboard (every real desktop has one, and GTK expects
// it), and a control pipe that moves and presses that pointer and lists the windows where the
// compositor placed them. The pipe is the FIFO named by WAYLOFT_WESTON_SEAT_CONTROL; one command
// a line:
//   motion X Y     the pointer to X,Y of the desktop
//   press|release  the left button
//   views PATH     writes "x y width height title" per mapped window to PATH (complete when
//                  it appears: written beside it and renamed)
#include <fcntl.h>
#include <libweston-desktop/libweston-desktop.h>
#include <libweston/libweston.h>
#include <linux/input-event-codes.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

// The input entry points a backend uses; libweston exports them without a public header.
extern "C" {
void weston_seat_init(weston_seat* seat, weston_compositor* compositor, const char* name);
int weston_seat_init_pointer(weston_seat* seat);
int weston_seat_init_keyboard(weston_seat* seat, struct xkb_keymap* keymap);
void notify_motion_absolute(weston_seat* seat, const timespec* time, double x, double y);
void notify_button(weston_seat* seat, const timespec* time, int32_t button, enum wl_pointer_button_state state);
void notify_pointer_frame(weston_seat* seat);
}

namespace {

struct TestSeat {
  weston_compositor* compositor = nullptr;
  weston_seat seat{};
  int control = -1;
  std::string pending;
};

timespec now() {
  timespec time{};
  clock_gettime(CLOCK_MONOTONIC, &time);
  return time;
}

void writeViews(TestSeat& self, const std::string& path) {
  const std::string partial = path + ".part";
  FILE* out = std::fopen(partial.c_str(), "w");
  if (!out) return;
  weston_view* view;
  wl_list_for_each(view, &self.compositor->view_list, link) {
    weston_desktop_surface* desktop = weston_surface_get_desktop_surface(view->surface);
    if (!desktop || !weston_surface_is_mapped(view->surface)) continue;
    const char* title = weston_desktop_surface_get_title(desktop);
    std::fprintf(out, "%d %d %d %d %s\n", static_cast<int>(view->geometry.x), static_cast<int>(view->geometry.y),
                 view->surface->width, view->surface->height, title ? title : "");
  }
  std::fclose(out);
  std::rename(partial.c_str(), path.c_str());
}

void run(TestSeat& self, const std::string& line) {
  const timespec time = now();
  double x = 0, y = 0;
  if (std::sscanf(line.c_str(), "motion %lf %lf", &x, &y) == 2) {
    notify_motion_absolute(&self.seat, &time, x, y);
    notify_pointer_frame(&self.seat);
  } else if (line == "press" || line == "release") {
    notify_button(&self.seat, &time, BTN_LEFT,
                  line == "press" ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
    notify_pointer_frame(&self.seat);
  } else if (line.rfind("views ", 0) == 0) {
    writeViews(self, line.substr(6));
  }
}

int onControl(int fd, uint32_t, void* data) {
  auto& self = *static_cast<TestSeat*>(data);
  char buffer[512];
  ssize_t got;
  while ((got = ::read(fd, buffer, sizeof buffer)) > 0) self.pending.append(buffer, static_cast<size_t>(got));
  for (size_t end; (end = self.pending.find('\n')) != std::string::npos;) {
    const std::string line = self.pending.substr(0, end);
    self.pending.erase(0, end + 1);
    run(self, line);
  }
  return 0;
}

}  // namespace

extern "C" WL_EXPORT int wet_module_init(weston_compositor* compositor, int*, char**) {
  auto* self = new TestSeat;  // lives as long as the compositor
  self->compositor = compositor;
  weston_seat_init(&self->seat, compositor, "default");
  if (weston_seat_init_pointer(&self->seat) < 0 || weston_seat_init_keyboard(&self->seat, nullptr) < 0) return -1;
  const char* path = std::getenv("WAYLOFT_WESTON_SEAT_CONTROL");
  if (!path || !*path) return 0;
  // Opened for writing as well, so that a writer closing never ends the stream.
  self->control = ::open(path, O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (self->control < 0) return -1;
  wl_event_loop_add_fd(wl_display_get_event_loop(compositor->wl_display), self->control, WL_EVENT_READABLE,
                       onControl, self);
  return 0;
}
