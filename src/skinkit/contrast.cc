/*
 * Recolours texts for a high-contrast theme: the plate is filled first, and the caller then draws
 * its text over it with the look answered.
 */
#include "skinkit/contrast.h"

namespace skinkit {

TextLook legibleLook(Canvas& canvas, const ContrastColors* scheme, TextLook look, Rect plate, TextRole role,
                     bool enabled) {
  if (!scheme) return look;
  const bool button = role == TextRole::Button;
  canvas.fillRect(plate, button ? scheme->buttonFace : scheme->window);
  // Disabled outranks the role: a disabled button gets grayText, still on buttonFace.
  look.color = !enabled ? scheme->grayText : button ? scheme->buttonText : scheme->windowText;
  look.linkColor = enabled ? scheme->link : scheme->grayText;
  return look;
}

void paintOutline(Canvas& canvas, Rect area, Argb color) {
  // Right and bottom are exclusive, so a bottom of 20 puts its strip at 19.
  canvas.fillRect({area.left, area.top, area.right, area.top + 1}, color);
  canvas.fillRect({area.left, area.bottom - 1, area.right, area.bottom}, color);
  canvas.fillRect({area.left, area.top, area.left + 1, area.bottom}, color);
  canvas.fillRect({area.right - 1, area.top, area.right, area.bottom}, color);
}

RichText withoutOwnColors(const RichText& text) {
  RichText plain = text;
  for (TextRun& run : plain.runs) run.color.reset();
  return plain;
}

}  // namespace skinkit
