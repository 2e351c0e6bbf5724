/*
 * Draws pictures and text into a bitmap through a temporary Canvas, and does nothing when the
 * bitmap is empty.
 */
#include "skinkit/bitmap.h"

#include "skinkit/canvas.h"
#include "skinkit/font_table.h"
#include "skinkit/text_layout.h"

namespace skinkit {

void Bitmap::draw(const Bitmap& source, Rect to, Rect from) {
  if (empty() || source.empty() || to.empty()) return;
  // An empty `from` stands for the whole source.
  if (from.empty()) from = {0, 0, source.width(), source.height()};
  Canvas::on(*this)->drawPicture(source, from, to, false, 255);
}

void Bitmap::drawText(std::string_view text, const FontSpec& font, Argb color, Rect box, unsigned align) {
  if (empty()) return;
  // The font table lives for this call only, with `font` as its default.
  FontTable fonts;
  fonts.setDefault(font);
  RichText run = plainRun(text);
  TextLayout layout(run, fonts, TextLook{-1, color, color, align}, box);
  Canvas::on(*this)->drawText(layout);
}

}  // namespace skinkit
