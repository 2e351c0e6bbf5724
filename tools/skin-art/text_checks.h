// Checks of the texts a rendered skin window shows: a text that needs more room than its
// control gives it (cut off or ellipsised), and characters that no installed font draws
// (shown as empty boxes). Window thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "skinkit/window.h"

namespace skinreview {

struct TextProblem {
  std::string control;
  std::string text;
  std::string what;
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

// How many characters of `text` (markup removed) Pango draws with no glyph in `family`, with
// the fallbacks fontconfig offers.
int unknownGlyphs(std::string_view text, const std::string& family, int pixelSize, bool bold);

}  // namespace skinreview
