#include "skinkit/image_painter.h"

namespace skinkit {
namespace {

void paintPart(cairo_t* cr, cairo_surface_t* surface, Rect from, Rect to, const ImageSpec& placement) {
  if (from.empty() || to.empty()) return;
  cairo_save(cr);
  cairo_rectangle(cr, to.left, to.top, to.width(), to.height());
  cairo_clip(cr);
  cairo_translate(cr, to.left, to.top);
  const bool tile = placement.xtiled || placement.ytiled;
  if (!tile) cairo_scale(cr, static_cast<double>(to.width()) / from.width(), static_cast<double>(to.height()) / from.height());
  cairo_surface_t* part = cairo_surface_create_for_rectangle(surface, from.left, from.top, from.width(), from.height());
  cairo_set_source_surface(cr, part, 0, 0);
  cairo_pattern_set_extend(cairo_get_source(cr), tile ? CAIRO_EXTEND_REPEAT : CAIRO_EXTEND_PAD);
  if (placement.fade >= 255) cairo_paint(cr);
  else cairo_paint_with_alpha(cr, placement.fade / 255.0);
  cairo_surface_destroy(part);
  cairo_restore(cr);
}

}  // namespace

void paintImage(cairo_t* cr, const Bitmap& picture, const ImageSpec& placement, Rect control) {
  if (picture.empty()) return;
  Rect source = placement.source.empty() ? Rect{0, 0, picture.width(), picture.height()} : placement.source;
  source = source.intersect({0, 0, picture.width(), picture.height()});
  Rect dest = placement.dest.empty() ? control : placement.dest.offset(control.left, control.top).intersect(control);
  if (source.empty() || dest.empty()) return;
  const Rect& c = placement.corner;
  if (c == Rect{}) {
    paintPart(cr, picture.surface(), source, dest, placement);
    return;
  }
  // Nine parts: corners keep their size, edges stretch one way, the middle both.
  const int sx[4] = {source.left, source.left + c.left, source.right - c.right, source.right};
  const int sy[4] = {source.top, source.top + c.top, source.bottom - c.bottom, source.bottom};
  const int dx[4] = {dest.left, dest.left + c.left, dest.right - c.right, dest.right};
  const int dy[4] = {dest.top, dest.top + c.top, dest.bottom - c.bottom, dest.bottom};
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      paintPart(cr, picture.surface(), {sx[col], sy[row], sx[col + 1], sy[row + 1]},
                {dx[col], dy[row], dx[col + 1], dy[row + 1]}, placement);
    }
  }
}

}  // namespace skinkit

namespace skinkit {

void setSourceColor(cairo_t* cr, Argb color) {
  cairo_set_source_rgba(cr, ((color >> 16) & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0, (color & 0xFF) / 255.0,
                        (color >> 24) / 255.0);
}

}  // namespace skinkit
