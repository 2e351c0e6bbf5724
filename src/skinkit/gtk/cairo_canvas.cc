/*
 * Draws rectangles, outlines, pictures and text into a Bitmap through one Cairo context that lives
 * as long as the canvas. Clips and mirroring change that context and stay in force for later calls
 * until restore() brings back the state of the matching save(). Text takes a detour: drawText()
 * hands the canvas to the layout, which draws through context().
 */
#include "skinkit/gtk/cairo_canvas.h"

#include <cmath>

#include "skinkit/text_layout.h"

namespace skinkit {
namespace {

void setSourceColor(cairo_t* cr, Argb color) {
  cairo_set_source_rgba(cr, ((color >> 16) & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0, (color & 0xFF) / 255.0,
                        (color >> 24) / 255.0);
}

}  // namespace

std::unique_ptr<Canvas> Canvas::on(Bitmap& target) { return std::make_unique<CairoCanvas>(target); }

CairoCanvas::CairoCanvas(Bitmap& target) : cr_(cairo_create(cairoSurface(target))) {}

CairoCanvas::~CairoCanvas() { cairo_destroy(cr_); }

void CairoCanvas::save() { cairo_save(cr_); }
void CairoCanvas::restore() { cairo_restore(cr_); }

void CairoCanvas::clip(Rect area) {
  // Cairo intersects this with the clip already set, so a clip can only shrink until restore().
  cairo_rectangle(cr_, area.left, area.top, area.width(), area.height());
  cairo_clip(cr_);
}

void CairoCanvas::mirrorBetween(int left, int right) {
  // Maps x to left + right - x: between 10 and 110, x = 20 lands on 100.
  cairo_translate(cr_, left + right, 0);
  cairo_scale(cr_, -1, 1);
}

void CairoCanvas::fillRect(Rect area, Argb color) {
  setSourceColor(cr_, color);
  cairo_rectangle(cr_, area.left, area.top, area.width(), area.height());
  cairo_fill(cr_);
}

void CairoCanvas::strokeRect(Rect area, Argb color, int lineWidth) {
  setSourceColor(cr_, color);
  cairo_set_line_width(cr_, lineWidth);
  // Cairo centres a line on its path, so the path is inset by half the width to keep the line
  // inside area. For 0 to 10 and width 2 the path runs from 1 to 9 and the line covers 0 to 2 and
  // 8 to 10.
  const double half = lineWidth / 2.0;
  cairo_rectangle(cr_, area.left + half, area.top + half, area.width() - lineWidth, area.height() - lineWidth);
  cairo_stroke(cr_);
}

void CairoCanvas::strokeRoundRect(double x, double y, double w, double h, double radius, Argb color,
                                  double lineWidth) {
  cairo_save(cr_);
  // Keeps the first arc from being joined to an earlier current point. The arcs run clockwise from
  // the top right corner, and Cairo adds the straight sides between them.
  cairo_new_sub_path(cr_);
  cairo_arc(cr_, x + w - radius, y + radius, radius, -M_PI / 2, 0);
  cairo_arc(cr_, x + w - radius, y + h - radius, radius, 0, M_PI / 2);
  cairo_arc(cr_, x + radius, y + h - radius, radius, M_PI / 2, M_PI);
  cairo_arc(cr_, x + radius, y + radius, radius, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr_);
  setSourceColor(cr_, color);
  cairo_set_line_width(cr_, lineWidth);
  cairo_stroke(cr_);
  cairo_restore(cr_);
}

void CairoCanvas::drawPicture(const Bitmap& picture, Rect from, Rect to, bool tile, int alpha) {
  if (from.empty() || to.empty() || picture.empty()) return;
  cairo_save(cr_);
  clip(to);
  cairo_translate(cr_, to.left, to.top);
  if (!tile) cairo_scale(cr_, static_cast<double>(to.width()) / from.width(), static_cast<double>(to.height()) / from.height());
  // A surface limited to from makes the extend mode act on that part: tiling repeats it alone, and
  // padding repeats its edge pixels when scaling, so neighbouring parts of the picture do not
  // bleed in.
  cairo_surface_t* part =
      cairo_surface_create_for_rectangle(cairoSurface(picture), from.left, from.top, from.width(), from.height());
  cairo_set_source_surface(cr_, part, 0, 0);
  cairo_pattern_set_extend(cairo_get_source(cr_), tile ? CAIRO_EXTEND_REPEAT : CAIRO_EXTEND_PAD);
  if (alpha >= 255) cairo_paint(cr_);
  else cairo_paint_with_alpha(cr_, alpha / 255.0);
  cairo_surface_destroy(part);
  cairo_restore(cr_);
}

void CairoCanvas::drawText(const TextLayout& layout) { layout.draw(*this); }

}  // namespace skinkit
