// The installer's window under a high-contrast theme, switched on by the theme's registry
// values (run_contrast_window.sh writes "High Contrast Black"'s colours and flag): every shown
// text sits on a plate of the theme's background in the theme's text colour, and the focus
// mark takes the theme's highlight. Wine's SPI_GETHIGHCONTRAST answers "off" whatever the
// registry says, so where it does the test forces the theme on in the backend; the colours
// are the system's own, read from the registry. Saves the frame as high-contrast.png.
//   contrast_window.exe <skin.zip> <picture folder>
// Exit 0 when every check holds.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "english_skin.h"
#include "skinkit/container.h"
#include "skinkit/controls/label.h"
#include "skinkit/controls/option.h"
#include "skinkit/win32/high_contrast_win.h"
#include "skinkit/win32/win32_backend.h"

namespace {

using namespace skinreview;
using skinkit::Argb;
using skinkit::Bitmap;
using skinkit::Rect;

// The texts on the window (a folded panel's lie below its bottom edge).
void shownTexts(skinkit::Control* control, Rect client, std::vector<skinkit::Label*>& out) {
  if (!control || !control->isShownInTree() || control->pos().empty()) return;
  auto* label = dynamic_cast<skinkit::Label*>(control);
  if (label && !label->plainText().empty() && client.intersect(label->pos()) == label->pos()) out.push_back(label);
  if (auto* container = dynamic_cast<skinkit::Container*>(control)) {
    for (int i = 0; i < container->count(); ++i) shownTexts(container->childAt(i), client, out);
  }
}

// The colours inside `area` by how many pixels have them.
std::map<Argb, int> colorsIn(const Bitmap& frame, Rect area) {
  std::map<Argb, int> counts;
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x) ++counts[frame.pixel(x, y)];
  return counts;
}

// Relative luminance contrast (WCAG) between two opaque colours.
double contrastRatio(Argb a, Argb b) {
  auto luminance = [](Argb c) {
    auto channel = [](unsigned v) {
      const double s = v / 255.0;
      return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel((c >> 16) & 0xFF) + 0.7152 * channel((c >> 8) & 0xFF) + 0.0722 * channel(c & 0xFF);
  };
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

bool textsAreLegible(skinkit::Window& window, const skinkit::ContrastColors& theme) {
  std::vector<skinkit::Label*> texts;
  shownTexts(window.paintManager().root(), {0, 0, window.clientSize().cx, window.clientSize().cy}, texts);
  const Bitmap& frame = window.frameBitmap();
  bool ok = !texts.empty();
  for (skinkit::Label* label : texts) {
    const std::map<Argb, int> counts = colorsIn(frame, label->pos());
    Argb ground = 0;
    int most = 0;
    for (const auto& [color, count] : counts) {
      if (count > most) ground = color, most = count;
    }
    const bool button = dynamic_cast<skinkit::Button*>(label) && !dynamic_cast<skinkit::Option*>(label);
    const Argb plate = button ? theme.buttonFace : theme.window;
    const Argb ink = !label->isEnabled() ? theme.grayText : button ? theme.buttonText : theme.windowText;
    // Fully covered glyph pixels are the text colour (or the link colour inside a link).
    const bool inked = counts.count(ink) || counts.count(theme.link);
    std::printf("%s \"%s\": ground #%08X, text %s, contrast %.1f:1\n", label->name().c_str(),
                label->plainText().substr(0, 40).c_str(), ground, inked ? "in the theme's colour" : "MISSING",
                contrastRatio(ground, ink));
    if (ground != plate || !inked || contrastRatio(ground, ink) < 7) {
      std::fprintf(stderr, "%s: not on the theme's plate in the theme's text colour\n", label->name().c_str());
      ok = false;
    }
  }
  return ok;
}

bool focusMarkIsHighlight(skinkit::Window& window, const skinkit::ContrastColors& theme) {
  window.input().onKey(skinkit::Key::Tab);
  skinkit::Control* focused = window.inputRouter().focused();
  if (!focused) {
    std::fprintf(stderr, "Tab focused nothing\n");
    return false;
  }
  const Rect ring = focused->pos().deflate({-3, -3, -3, -3});
  const std::map<Argb, int> counts = colorsIn(window.frameBitmap(), ring);
  const int marked = counts.count(theme.highlight) ? counts.at(theme.highlight) : 0;
  std::printf("focus on %s: %d pixels of the highlight around it\n", focused->name().c_str(), marked);
  if (marked < focused->pos().width()) {
    std::fprintf(stderr, "the focus mark is not in the theme's highlight\n");
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: contrast_window <skin.zip> <picture folder>\n");
    return 2;
  }
  const std::filesystem::path folder = argv[2];
  std::filesystem::create_directories(folder);
  windows_window::EnglishSkin skin;
  if (!skin.load(argv[1])) {
    std::fprintf(stderr, "no skin, or no Win32 window\n");
    return 2;
  }
  // The registry's colours reached the system: the theme's black window and white text.
  bool ok = true;
  if (GetSysColor(COLOR_WINDOW) != RGB(0, 0, 0) || GetSysColor(COLOR_WINDOWTEXT) != RGB(255, 255, 255)) {
    std::fprintf(stderr, "the system's colours are not the theme's (window #%06lX, text #%06lX)\n",
                 GetSysColor(COLOR_WINDOW), GetSysColor(COLOR_WINDOWTEXT));
    ok = false;
  }
  const bool reported = skinkit::highContrastColors().has_value();
  if (!reported) std::printf("the system reports no high-contrast theme (Wine's SPI_GETHIGHCONTRAST); forced on\n");
  // The install page, then the settings panel with its list, folder box and buttons.
  for (const auto& [scene, name] : {std::pair{MainScene::Install, "install"}, std::pair{MainScene::Settings, "settings"}}) {
    std::unique_ptr<SkinWindow> window = skin.window(scene);
    auto* backend = static_cast<skinkit::Win32Backend*>(window->backend());
    if (!reported) backend->forceHighContrastForTesting();
    window->centerWindow();
    window->show(true);
    const std::optional<skinkit::ContrastColors> theme = backend->contrastColors();
    if (!theme) return 2;
    std::printf("--- %s\n", name);
    ok = textsAreLegible(*window, *theme) && ok;
    if (!window->savePng((folder / ("high-contrast-" + std::string(name) + ".png")).string())) ok = false;
    if (scene == MainScene::Install) ok = focusMarkIsHighlight(*window, *theme) && ok;
    window->close();
  }
  std::fflush(stdout);
  return ok ? 0 : 1;
}
