/*
 * Finds the primary display's mode as pixel width, pixel height and desktop width. A Wayland
 * session is answered entirely by waylandDisplayMode(); otherwise an X connection is opened for
 * the call and RandR is asked first, with the core screen size as the fallback. The RandR path
 * goes from output to CRTC to mode, and an empty result at a step ends it. What Xlib hands out is
 * held in unique_ptrs local to the call, so it is freed before the connection closes.
 */
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <memory>

#include "platform/display.h"
#include "platform/linux/display_wayland.h"

namespace platform {
namespace {

struct DisplayCloser {
  void operator()(Display* display) const { XCloseDisplay(display); }
};
struct ResourcesFree {
  void operator()(XRRScreenResources* resources) const { XRRFreeScreenResources(resources); }
};
struct OutputFree {
  void operator()(XRROutputInfo* output) const { XRRFreeOutputInfo(output); }
};
struct CrtcFree {
  void operator()(XRRCrtcInfo* crtc) const { XRRFreeCrtcInfo(crtc); }
};
using CrtcInfo = std::unique_ptr<XRRCrtcInfo, CrtcFree>;

// The result points into resources and is valid only as long as they are.
const XRRModeInfo* findMode(const XRRScreenResources& resources, RRMode id) {
  for (int i = 0; i < resources.nmode; ++i) {
    if (resources.modes[i].id == id) return &resources.modes[i];
  }
  return nullptr;
}

// Null unless the output is connected and driven by a CRTC with a mode, so callers need no further
// checks. None is accepted because XRRGetOutputPrimary returns it when no primary is set.
CrtcInfo crtcOfOutput(Display* display, XRRScreenResources* resources, RROutput outputId) {
  if (outputId == None) return nullptr;
  std::unique_ptr<XRROutputInfo, OutputFree> output(XRRGetOutputInfo(display, resources, outputId));
  if (!output || output->connection != RR_Connected || output->crtc == None) return nullptr;
  CrtcInfo crtc(XRRGetCrtcInfo(display, resources, output->crtc));
  if (!crtc || crtc->mode == None || crtc->width == 0) return nullptr;
  return crtc;
}

// The primary output's; without a primary, the one that shows the desktop's origin
// (where the desktop window starts), else the first lit one.
CrtcInfo primaryCrtc(Display* display, XRRScreenResources* resources) {
  if (auto crtc = crtcOfOutput(display, resources, XRRGetOutputPrimary(display, DefaultRootWindow(display)))) {
    return crtc;
  }
  CrtcInfo first;
  for (int i = 0; i < resources->noutput; ++i) {
    auto crtc = crtcOfOutput(display, resources, resources->outputs[i]);
    if (!crtc) continue;
    if (crtc->x == 0 && crtc->y == 0) return crtc;
    // Kept only as a fallback while the search for the origin goes on: with outputs at x=1920 and
    // then x=0, the first is stored here and the second is returned.
    if (!first) first = std::move(crtc);
  }
  return first;
}

std::optional<DisplayMode> modeFromRandr(Display* display) {
  int eventBase = 0;
  int errorBase = 0;
  int major = 0;
  int minor = 0;
  // XRRGetOutputPrimary and XRRGetScreenResourcesCurrent both need RandR 1.3, so an older server
  // must be turned away before either is called.
  if (!XRRQueryExtension(display, &eventBase, &errorBase) || !XRRQueryVersion(display, &major, &minor) ||
      major < 1 || (major == 1 && minor < 3)) {
    return std::nullopt;
  }
  std::unique_ptr<XRRScreenResources, ResourcesFree> resources(
      XRRGetScreenResourcesCurrent(display, DefaultRootWindow(display)));
  if (!resources) return std::nullopt;
  const CrtcInfo crtc = primaryCrtc(display, resources.get());
  if (!crtc) return std::nullopt;
  const XRRModeInfo* mode = findMode(*resources, crtc->mode);
  if (mode == nullptr) return std::nullopt;
  // A rotated output shows the mode turned by a quarter.
  const bool turned = (crtc->rotation & (RR_Rotate_90 | RR_Rotate_270)) != 0;
  const int pixelWidth = static_cast<int>(turned ? mode->height : mode->width);
  const int pixelHeight = static_cast<int>(turned ? mode->width : mode->height);
  // The CRTC's width is in desktop units and already includes rotation and scaling: a 3840x2160
  // mode scaled down to a 1920 wide desktop gives {3840, 2160, 1920}.
  return DisplayMode{pixelWidth, pixelHeight, static_cast<int>(crtc->width)};
}

}  // namespace

std::optional<DisplayMode> primaryDisplayMode() {
  if (prefersWayland()) return waylandDisplayMode();
  std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
  if (!display) return std::nullopt;
  if (auto mode = modeFromRandr(display.get())) return mode;
  // A server without RandR 1.3 has one screen in one mode, unscaled.
  const int screen = DefaultScreen(display.get());
  const int width = DisplayWidth(display.get(), screen);
  return DisplayMode{width, DisplayHeight(display.get(), screen), width};
}

}  // namespace platform
