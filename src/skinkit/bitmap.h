// An ARGB picture in memory (a Cairo image surface on Linux, premultiplied pixels on
// Windows): decoded skin pictures, the window's backing store, and the bitmaps the carousel
// composes. Owned by one thread at a time.
#pragma once


#include <cmath>
#include <string>
#include <optional>
#include <string_view>

#include "skinkit/attribute_text.h"
#include "skinkit/geometry.h"

namespace skinkit {

struct FontSpec;
// The platform's picture behind a Bitmap; only that platform's files look inside.
struct NativeBitmap;

class Bitmap {
 public:
  Bitmap() = default;
  Bitmap(int width, int height);  // transparent
  // `scale` device pixels to a unit each way (a backing store for a scale-2 screen, or 1.5 at
  // 144 DPI): drawing into it takes the sizes above and lands at full resolution.
  Bitmap(int width, int height, double scale);
  // Takes over a reference to the platform's picture.
  explicit Bitmap(NativeBitmap* adopted);
  Bitmap(const Bitmap& other);  // shares the pixels, as a registered image does
  Bitmap& operator=(const Bitmap& other);
  Bitmap(Bitmap&& other) noexcept;
  Bitmap& operator=(Bitmap&& other) noexcept;
  ~Bitmap();

  // PNG, BMP, JPEG or any format the platform's decoder reads; pixels of colour `mask` become
  // transparent (the skins' colour key for BMP pictures). Bad data gives an empty bitmap.
  static Bitmap decode(std::string_view bytes, std::optional<Argb> mask = std::nullopt);

  bool empty() const { return native_ == nullptr; }
  // The size in units, the one layouts and drawing use.
  int width() const;
  int height() const;
  // Device pixels to a unit: 2 for a picture made for scale-2 screens, 1.5 for 144 DPI.
  double scale() const;
  // Marks the pixels as `scale` to a unit; the size in units shrinks by as much.
  void setScale(double scale);
  int pixelWidth() const;
  int pixelHeight() const;
  NativeBitmap* native() const { return native_; }
  // Units to device pixels at `scale`, the one rounding every backend and bitmap uses.
  static int toPixels(int units, double scale) { return static_cast<int>(std::lround(units * scale)); }
  // A fresh copy, so drawing into it leaves the original alone.
  Bitmap clone() const;

  // Device pixel at (x, y), unpremultiplied ARGB; 0 outside.
  Argb pixel(int x, int y) const;
  void fill(Argb color);
  // Draws `source` (part `from`, whole picture when empty) scaled into `to`.
  void draw(const Bitmap& source, Rect to, Rect from = {});
  // Text with the given font and colour; `align` uses the DT_* flags of text_style.h.
  void drawText(std::string_view text, const FontSpec& font, Argb color, Rect box, unsigned align);

  bool writePng(const std::string& path) const;

 private:
  NativeBitmap* native_ = nullptr;
};

}  // namespace skinkit
