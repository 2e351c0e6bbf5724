// Checks of the texts a rendered skin window shows: a text that needs more room than its
// control gives it (cut off or ellipsised). Measured with skinkit's own text layout, so they
// hold for whichever backend draws. Window thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "skinkit/window.h"

namespace skinreview {

struct TextProblem {
  std::string control;
  std::string text;
  std::string what;
  // Only the height of a single line overflows: its font's line box is taller than the row.
  bool lineHeightOnly = false;
  // Every glyph is drawn inside the box (false when none is drawn).
  bool inkInside = false;
};

// Every shown text control of the window whose text does not fit its box. The scrolling
// licence text is left out.
std::vector<TextProblem> textsThatDoNotFit(skinkit::Window& window);

// The licence text (license_text) against the fixed height its area takes by language.
struct LicenceFit {
  int need = 0;  // pixels of height the text takes
  int has = 0;   // pixels of height its area gives it
  bool cutOff() const { return need > has; }
};
std::optional<LicenceFit> measureLicence(skinkit::Window& window);

}  // namespace skinreview
