// The canvas on Cairo: the Linux side's drawing, and the Cairo surface behind a Bitmap.
// Window thread (or any one thread at a time).
#pragma once

#include <cairo.h>

#include "skinkit/canvas.h"

namespace skinkit {

// The Cairo image surface a Bitmap holds; nullptr for an empty one.
cairo_surface_t* cairoSurface(const Bitmap& bitmap);

class CairoCanvas final : public Canvas {
 public:
  explicit CairoCanvas(Bitmap& target);
  ~CairoCanvas() override;
  CairoCanvas(const CairoCanvas&) = delete;
  CairoCanvas& operator=(const CairoCanvas&) = delete;

  cairo_t* context() const { return cr_; }

  void save() override;
  void restore() override;
  void clip(Rect area) override;
  void mirrorBetween(int left, int right) override;
  void fillRect(Rect area, Argb color) override;
  void strokeRect(Rect area, Argb color, int lineWidth) override;
  void strokeRoundRect(double x, double y, double w, double h, double radius, Argb color, double lineWidth) override;
  void drawPicture(const Bitmap& picture, Rect from, Rect to, bool tile, int alpha) override;
  void drawText(const TextLayout& layout) override;

 private:
  cairo_t* cr_;
};

}  // namespace skinkit
