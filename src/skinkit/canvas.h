// What controls draw with: a bitmap seen through the platform's 2D library (Cairo on Linux,
// GDI+ with DirectWrite text on Windows). Clips and mirroring nest with save()/restore().
// Window thread (or any one thread at a time).
#pragma once

#include <memory>

#include "skinkit/attribute_text.h"
#include "skinkit/bitmap.h"
#include "skinkit/geometry.h"

namespace skinkit {

class TextLayout;

class Canvas {
 public:
  // Draws into `target`, which must outlive the canvas.
  static std::unique_ptr<Canvas> on(Bitmap& target);
  virtual ~Canvas() = default;

  virtual void save() = 0;
  virtual void restore() = 0;
  // Narrows drawing to `area` until the matching restore().
  virtual void clip(Rect area) = 0;
  // Reflects what follows across the vertical line halfway between `left` and `right`.
  virtual void mirrorBetween(int left, int right) = 0;

  virtual void fillRect(Rect area, Argb color) = 0;
  // A frame `lineWidth` wide just inside `area`.
  virtual void strokeRect(Rect area, Argb color, int lineWidth) = 0;
  // A frame centred on the rounded rectangle (x, y, w, h), corners of `radius`.
  virtual void strokeRoundRect(double x, double y, double w, double h, double radius, Argb color,
                               double lineWidth) = 0;
  // Part `from` of `picture` into `to`: stretched, or repeated from its top left when `tile`;
  // `alpha` 255 is opaque.
  virtual void drawPicture(const Bitmap& picture, Rect from, Rect to, bool tile, int alpha) = 0;
  virtual void drawText(const TextLayout& layout) = 0;
};

// Keeps a canvas's clip and transform for one scope.
class CanvasState {
 public:
  explicit CanvasState(Canvas& canvas) : canvas_(canvas) { canvas_.save(); }
  ~CanvasState() { canvas_.restore(); }
  CanvasState(const CanvasState&) = delete;
  CanvasState& operator=(const CanvasState&) = delete;

 private:
  Canvas& canvas_;
};

}  // namespace skinkit
