// The canvas on Windows: shapes and pictures with GDI+ straight into a Bitmap's pixels,
// text blended in from DirectWrite's glyph coverage (so text keeps the window's per-pixel
// alpha, which GDI text loses). Window thread (or any one thread at a time).
#pragma once

#include <memory>
#include <vector>

#include "skinkit/canvas.h"

namespace skinkit {

// Starts GDI+ for the process; later calls do nothing. Any thread.
void startGdiplus();

class GdiplusCanvas final : public Canvas {
 public:
  explicit GdiplusCanvas(Bitmap& target);
  ~GdiplusCanvas() override;
  GdiplusCanvas(const GdiplusCanvas&) = delete;
  GdiplusCanvas& operator=(const GdiplusCanvas&) = delete;

  // What text drawing needs: the pixels, finished shapes under them, and the clip in units.
  Bitmap& target() { return target_; }
  void flush();
  Rect clipArea() const { return clips_.back(); }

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
  struct Gdi;
  Bitmap& target_;
  std::unique_ptr<Gdi> gdi_;
  std::vector<Rect> clips_;
  std::vector<unsigned> states_;
};

}  // namespace skinkit
