// A Cairo drawing surface for one picture of the skin (32-bit ARGB, transparent at start)
// with the shapes and effects the pictures share: rounded rectangles, the brand gradient,
// soft shadows. The drawing is recorded, so the picture comes out at 1x and, for
// high-density screens, at 2x from the same strokes. Owns its surface and context.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <filesystem>
#include <functional>

#include "palette.h"

namespace skinart {

class Canvas {
 public:
  Canvas(int width, int height);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  Canvas(Canvas&& other) noexcept;

  int width() const { return width_; }
  int height() const { return height_; }
  cairo_t* cr() const { return cr_; }

  // Straight (not premultiplied) ARGB of one pixel at 1x, once the picture is painted.
  std::uint32_t pixel(int x, int y) const;
  // The picture at `scale` device pixels a unit (width * scale by height * scale).
  bool writePng(const std::filesystem::path& path, double scale = 1) const;

  // Paints what `shape` fills as a blurred shadow of `color` at `opacity`, moved by (dx, dy).
  void shadow(const std::function<void(cairo_t*)>& shape, Color color, double opacity, double blur, double dx, double dy);

 private:
  int width_;
  int height_;
  cairo_surface_t* recording_;
  cairo_t* cr_;
  mutable cairo_surface_t* flat_ = nullptr;  // the 1x pixels, made at the first pixel()
};

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r);
void setColor(cairo_t* cr, Color c, double alpha = 1.0);
// The brand gradient along the line (x0, y0) -> (x1, y1); the caller owns the pattern.
cairo_pattern_t* brandGradient(double x0, double y0, double x1, double y1);
// Fills the current path with the brand gradient along that line.
void fillBrand(cairo_t* cr, double x0, double y0, double x1, double y1);
// A tick through three points with round ends, in the current source.
void strokeTick(cairo_t* cr, double x0, double y0, double x1, double y1, double x2, double y2, double width);
// The Wayloft mark: a rising "W" path inside the square (x, y, size), stroked in the
// current source.
void strokeMark(cairo_t* cr, double x, double y, double size);

}  // namespace skinart
