#include "platform/linux/display_wayland.h"

#include <poll.h>
#include <wayland-client.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace platform {
namespace {

struct OutputState {
  wl_output* output = nullptr;
  int width = 0;  // the current mode, in pixels
  int height = 0;
  int transform = WL_OUTPUT_TRANSFORM_NORMAL;
  int scale = 1;
};

struct Outputs {
  std::vector<std::unique_ptr<OutputState>> list;
};

void onGeometry(void* data, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*, const char*,
                int32_t transform) {
  static_cast<OutputState*>(data)->transform = transform;
}
void onMode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t) {
  if (!(flags & WL_OUTPUT_MODE_CURRENT)) return;
  auto* state = static_cast<OutputState*>(data);
  state->width = width;
  state->height = height;
}
void onDone(void*, wl_output*) {}
void onScale(void* data, wl_output*, int32_t factor) { static_cast<OutputState*>(data)->scale = factor > 0 ? factor : 1; }
void onName(void*, wl_output*, const char*) {}
void onDescription(void*, wl_output*, const char*) {}
const wl_output_listener kOutputListener = {onGeometry, onMode, onDone, onScale, onName, onDescription};

void onGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
  if (std::strcmp(interface, wl_output_interface.name) != 0 || version < 2) return;
  auto state = std::make_unique<OutputState>();
  state->output = static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, 2));
  wl_output_add_listener(state->output, &kOutputListener, state.get());
  static_cast<Outputs*>(data)->list.push_back(std::move(state));
}
void onGlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistryListener = {onGlobal, onGlobalRemove};

// A compositor that is stuck, or a socket held by something that speaks no Wayland, never
// answers: the lookup gives up after this instead of holding the window thread.
constexpr std::chrono::milliseconds kAnswerTimeout{2000};

void onSyncDone(void* data, wl_callback*, uint32_t) { *static_cast<bool*>(data) = true; }
const wl_callback_listener kSyncListener = {onSyncDone};

struct CallbackDestroy {
  void operator()(wl_callback* callback) const { wl_callback_destroy(callback); }
};

// wl_display_roundtrip with a deadline: false when the compositor failed or did not answer in time.
bool roundtripBefore(wl_display* display, std::chrono::steady_clock::time_point deadline) {
  bool done = false;
  std::unique_ptr<wl_callback, CallbackDestroy> sync(wl_display_sync(display));
  if (!sync || wl_callback_add_listener(sync.get(), &kSyncListener, &done) != 0) return false;
  while (!done) {
    while (wl_display_prepare_read(display) != 0) {
      if (wl_display_dispatch_pending(display) < 0) return false;
    }
    if (wl_display_flush(display) < 0 && errno != EAGAIN) {
      wl_display_cancel_read(display);
      return false;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd entry{wl_display_get_fd(display), POLLIN, 0};
    const int ready = left.count() > 0 ? ::poll(&entry, 1, static_cast<int>(left.count())) : 0;
    if (ready <= 0) {
      wl_display_cancel_read(display);
      if (ready < 0 && errno == EINTR) continue;
      return false;
    }
    if (wl_display_read_events(display) < 0 || wl_display_dispatch_pending(display) < 0) return false;
  }
  return true;
}

struct DisplayDisconnect {
  void operator()(wl_display* display) const { wl_display_disconnect(display); }
};
struct RegistryDestroy {
  void operator()(wl_registry* registry) const { wl_registry_destroy(registry); }
};

}  // namespace

bool prefersWayland() {
  const char* socket = std::getenv("WAYLAND_DISPLAY");
  if (socket == nullptr || *socket == '\0') return false;
  // GDK takes Wayland first unless its backend list names X11 before it.
  const char* backends = std::getenv("GDK_BACKEND");
  if (backends == nullptr || *backends == '\0' || *backends == '*') return true;
  return std::strncmp(backends, "wayland", 7) == 0;
}

// Wayland names no primary output: the first one the compositor announces counts. Its desktop
// width is the mode divided by the output's scale.
std::optional<DisplayMode> waylandDisplayMode() {
  std::unique_ptr<wl_display, DisplayDisconnect> display(wl_display_connect(nullptr));
  if (!display) return std::nullopt;
  Outputs outputs;
  std::unique_ptr<wl_registry, RegistryDestroy> registry(wl_display_get_registry(display.get()));
  wl_registry_add_listener(registry.get(), &kRegistryListener, &outputs);
  // The first round trip announces the globals, the second the outputs' modes.
  const auto deadline = std::chrono::steady_clock::now() + kAnswerTimeout;
  const bool answered = roundtripBefore(display.get(), deadline) && roundtripBefore(display.get(), deadline);
  std::optional<DisplayMode> mode;
  for (const auto& output : outputs.list) {
    if (answered && !mode && output->width > 0 && output->height > 0) {
      // A rotated output shows the mode turned by a quarter.
      const bool turned = output->transform % 2 == 1;
      const int width = turned ? output->height : output->width;
      const int height = turned ? output->width : output->height;
      mode = DisplayMode{width, height, width / output->scale};
    }
    wl_output_destroy(output->output);
  }
  return mode;
}

}  // namespace platform
