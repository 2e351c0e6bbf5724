// A high-contrast theme's colours, while the user has one on: the window then draws its texts
// in them on plain plates of the theme's background (the skin's pictures and colours under a
// text could make it unreadable), leaves out the containers' decorative backgrounds, and draws
// its focus mark in the theme's highlight. The display's backend reads the theme. Window thread.
#pragma once

#include "skinkit/attribute_text.h"
#include "skinkit/canvas.h"
#include "skinkit/geometry.h"
#include "skinkit/rich_text.h"
#include "skinkit/text_layout.h"

namespace skinkit {

struct ContrastColors {
  Argb window = 0xFF000000;      // the background of windows and texts
  Argb windowText = 0xFFFFFFFF;  // their text
  Argb link = 0xFFFFFF00;        // links
  Argb highlight = 0xFF1AEBFF;   // the focus mark
  Argb grayText = 0xFF3FF23F;    // disabled text
  Argb buttonFace = 0xFF000000;  // buttons
  Argb buttonText = 0xFFFFFFFF;
};

enum class TextRole { Plain, Button };

// Under `scheme` (nullptr: none) fills `plate` with the role's background and answers `look` in
// the role's colours; without one answers `look` as it is.
TextLook legibleLook(Canvas& canvas, const ContrastColors* scheme, TextLook look, Rect plate, TextRole role,
                     bool enabled);
// A one-unit frame just inside `area`: what shows a button or a box whose picture a plate
// covers.
void paintOutline(Canvas& canvas, Rect area, Argb color);
// The text without the colours its markup gives (a theme's colours replace them).
RichText withoutOwnColors(const RichText& text);

}  // namespace skinkit
