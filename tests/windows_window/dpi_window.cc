// The installer's window at the DPI Windows was set to (LogPixels), in a process that declares
// per-monitor awareness by the installer's own manifest: the window's size follows the scale,
// text and pictures are drawn at it (as sharp as the Linux render at the same scale, and
// sharper than the 96-DPI frame stretched, which is what an unaware program shows), and a
// WM_DPICHANGED lays it out at the new scale. Saves its frame as window-<dpi>.png.
//   dpi_window.exe <skin.zip> <picture folder> <dpi> <Linux render at the scale> <Linux render at 1>
// Exit 0 when every check holds.
#undef _WIN32_WINNT
#undef WINVER
#define WINVER 0x0A00
#define _WIN32_WINNT 0x0A00  // the awareness queries; the test runs only where they exist
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "english_skin.h"
#include "skinkit/win32/display_scale_win.h"
#include "skinkit/win32/win32_backend.h"

namespace {

using namespace skinreview;
using skinkit::Bitmap;
using skinkit::Rect;

// How steep the picture's edges are inside `area` (units): the mean squared step between
// neighbouring device pixels, on the picture laid over white. An edge of contrast C spread
// over w pixels adds C²/w to a row, so a stretched (blurred) frame scores lower at the same size.
double edgeEnergy(const Bitmap& frame, Rect area) {
  const double s = frame.scale();
  const int left = Bitmap::toPixels(area.left, s), top = Bitmap::toPixels(area.top, s);
  const int right = Bitmap::toPixels(area.right, s), bottom = Bitmap::toPixels(area.bottom, s);
  auto luma = [&frame](int x, int y) {
    const skinkit::Argb p = frame.pixel(x, y);
    const double a = (p >> 24) / 255.0;
    const double y0 = 0.299 * ((p >> 16) & 0xFF) + 0.587 * ((p >> 8) & 0xFF) + 0.114 * (p & 0xFF);
    return y0 * a + 255 * (1 - a);
  };
  double sum = 0;
  long count = 0;
  for (int y = top; y + 1 < bottom; ++y) {
    for (int x = left; x + 1 < right; ++x) {
      const double here = luma(x, y), dx = luma(x + 1, y) - here, dy = luma(x, y + 1) - here;
      sum += dx * dx + dy * dy;
      ++count;
    }
  }
  return count ? sum / count : 0;
}

struct Region {
  const char* control;
  const char* what;
};
// A picture with hard edges and thin strokes, a small control with a 1.5x twin, and two texts.
constexpr Region kRegions[] = {{"product_logo", "picture"},
                               {"license_checkbox", "picture"},
                               {"text_product_name", "text"},
                               {"install_btn", "text"}};
// The two renderers differ (DirectWrite and GDI+ here, Pango and Cairo there): a frame drawn
// at the scale stays within this share of the Linux render's edge energy, a stretched one
// (which loses about a third at 1.5 and half at 2) falls below it.
constexpr double kAsSharpAs = 0.8;

bool awareOfEachMonitor() {
  const DPI_AWARENESS awareness = GetAwarenessFromDpiAwarenessContext(GetThreadDpiAwarenessContext());
  std::printf("DPI awareness %d (2: per monitor)\n", static_cast<int>(awareness));
  return awareness == DPI_AWARENESS_PER_MONITOR_AWARE;
}

bool sizeFollows(skinkit::Window& window, double scale, const char* when) {
  auto* backend = static_cast<skinkit::Win32Backend*>(window.backend());
  RECT placed{};
  GetWindowRect(backend->window(), &placed);
  const Bitmap& frame = window.frameBitmap();
  const int wantWidth = Bitmap::toPixels(window.clientSize().cx, scale);
  const int wantHeight = Bitmap::toPixels(window.clientSize().cy, scale);
  std::printf("%s: window %ld x %ld px, frame %d x %d px at scale %.2f, for %d x %d units\n", when,
              placed.right - placed.left, placed.bottom - placed.top, frame.pixelWidth(), frame.pixelHeight(),
              frame.scale(), window.clientSize().cx, window.clientSize().cy);
  const bool ok = placed.right - placed.left == wantWidth && placed.bottom - placed.top == wantHeight &&
                  frame.pixelWidth() == wantWidth && frame.pixelHeight() == wantHeight && frame.scale() == scale;
  if (!ok) std::fprintf(stderr, "%s: the window is not %d x %d px at scale %.2f\n", when, wantWidth, wantHeight, scale);
  return ok;
}

bool asSharpAsLinux(skinkit::Window& window, const Bitmap& linux, const Bitmap& linuxAtOne, double scale) {
  const Bitmap& frame = window.frameBitmap();
  if (linux.empty() || linux.pixelWidth() != frame.pixelWidth() || linux.pixelHeight() != frame.pixelHeight()) {
    std::fprintf(stderr, "the Linux render is missing or not %d x %d px\n", frame.pixelWidth(), frame.pixelHeight());
    return false;
  }
  // What Windows shows of a program unaware of the DPI: its 96-DPI frame stretched.
  Bitmap stretched(window.clientSize().cx, window.clientSize().cy, scale);
  stretched.draw(linuxAtOne, {0, 0, window.clientSize().cx, window.clientSize().cy});
  bool ok = true;
  for (const Region& region : kRegions) {
    skinkit::Control* control = window.findControl(region.control);
    if (!control) {
      std::fprintf(stderr, "no control %s\n", region.control);
      return false;
    }
    const double here = edgeEnergy(frame, control->pos()), there = edgeEnergy(linux, control->pos());
    const double blurred = edgeEnergy(stretched, control->pos());
    std::printf("%s (%s): edge energy %.0f here, %.0f on Linux, %.0f stretched from 96 DPI\n", region.control,
                region.what, here, there, blurred);
    if (here < kAsSharpAs * there) {
      std::fprintf(stderr, "%s: its %s is softer than the Linux render at scale %.2f\n", region.control, region.what,
                   scale);
      ok = false;
    }
    if (scale > 1 && blurred >= kAsSharpAs * there) {
      std::fprintf(stderr, "%s: the comparison cannot tell a stretched frame from a sharp one\n", region.control);
      ok = false;
    }
  }
  return ok;
}

// The system tells of a move to a monitor of `dpi` (Wine has one DPI for every monitor, so the
// test sends what Windows sends): same place, the same units at the new scale.
bool followsDpiChange(skinkit::Window& window, UINT dpi) {
  auto* backend = static_cast<skinkit::Win32Backend*>(window.backend());
  RECT placed{};
  GetWindowRect(backend->window(), &placed);
  const double scale = dpi / 96.0;
  RECT suggested{placed.left, placed.top, placed.left + Bitmap::toPixels(window.clientSize().cx, scale),
                 placed.top + Bitmap::toPixels(window.clientSize().cy, scale)};
  SendMessageW(backend->window(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
  return sizeFollows(window, scale, ("after WM_DPICHANGED to " + std::to_string(dpi)).c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: dpi_window <skin.zip> <picture folder> <dpi> <linux.png> <linux-at-1.png>\n");
    return 2;
  }
  using windows_window::readFile;
  const std::filesystem::path folder = argv[2];
  const UINT dpi = static_cast<UINT>(std::atoi(argv[3]));
  const Bitmap linuxAtOne = Bitmap::decode(readFile(argv[5]));
  Bitmap linux = Bitmap::decode(readFile(argv[4]));
  linux.setScale(dpi / 96.0);  // a PNG carries no scale
  std::filesystem::create_directories(folder);
  if (dpi < 96) {
    std::fprintf(stderr, "no DPI given\n");
    return 2;
  }
  windows_window::EnglishSkin skin;
  if (!skin.load(argv[1])) {
    std::fprintf(stderr, "no skin, or no Win32 window\n");
    return 2;
  }
  bool ok = awareOfEachMonitor();
  std::unique_ptr<SkinWindow> window = skin.window(MainScene::Install);
  window->centerWindow();
  window->show(true);
  auto* backend = static_cast<skinkit::Win32Backend*>(window->backend());
  const UINT seen = skinkit::dpiOfWindow(backend->window());
  std::printf("LogPixels %u, the window's DPI %u\n", dpi, seen);
  if (seen != dpi) {
    std::fprintf(stderr, "the window is at %u DPI, not %u\n", seen, dpi);
    ok = false;
  }
  const double scale = dpi / 96.0;
  ok = sizeFollows(*window, scale, "shown") && ok;
  const std::filesystem::path picture = folder / ("window-" + std::to_string(dpi) + ".png");
  if (!window->savePng(picture.string())) {
    std::fprintf(stderr, "no picture saved\n");
    ok = false;
  }
  ok = asSharpAsLinux(*window, linux, linuxAtOne, scale) && ok;
  // Another monitor's scale and back.
  ok = followsDpiChange(*window, dpi == 192 ? 144 : 192) && ok;
  ok = followsDpiChange(*window, dpi) && ok;
  ok = asSharpAsLinux(*window, linux, linuxAtOne, scale) && ok;
  window->close();
  std::fflush(stdout);
  return ok ? 0 : 1;
}
