/*
 * Implements Bitmap on reference-counted Cairo image surfaces holding premultiplied ARGB. Encoded
 * bytes pass through a GdkPixbuf loader, and fromPixbuf converts the result row by row into a new
 * surface. Copies share one surface, so drawing into one shows in the others, while clone()
 * redraws into a surface of its own. The scale lives on the surface as its device scale: width()
 * and height() divide by it, but pixel() and the pixel sizes ignore it. Code that reads or writes
 * the surface memory flushes first, and after writing marks it dirty.
 */
#include "skinkit/bitmap.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cmath>
#include <utility>

#include "skinkit/gtk/cairo_canvas.h"

namespace skinkit {

// A Bitmap's native picture is its Cairo surface itself; the pointer only changes type.
cairo_surface_t* cairoSurface(const Bitmap& bitmap) { return reinterpret_cast<cairo_surface_t*>(bitmap.native()); }

namespace {

NativeBitmap* asNative(cairo_surface_t* surface) { return reinterpret_cast<NativeBitmap*>(surface); }

// Cairo keeps premultiplied ARGB in native-endian 32-bit words.
std::uint32_t premultiply(std::uint8_t a, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  // Adding 127 before the division rounds to nearest: c = 200 with a = 128 gives 25727 / 255 =
  // 100.
  auto mul = [a](std::uint8_t c) { return static_cast<std::uint32_t>((c * a + 127) / 255); };
  return (static_cast<std::uint32_t>(a) << 24) | (mul(r) << 16) | (mul(g) << 8) | mul(b);
}

// Expects 8-bit samples, which decode() checks. Rows are found by each side's own stride, since
// both may pad them.
Bitmap fromPixbuf(GdkPixbuf* pixbuf, std::optional<Argb> mask) {
  const int width = gdk_pixbuf_get_width(pixbuf);
  const int height = gdk_pixbuf_get_height(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
  const int inStride = gdk_pixbuf_get_rowstride(pixbuf);
  const guchar* in = gdk_pixbuf_read_pixels(pixbuf);
  Bitmap bitmap(width, height);
  cairo_surface_t* surface = cairoSurface(bitmap);
  cairo_surface_flush(surface);
  unsigned char* out = cairo_image_surface_get_data(surface);
  const int outStride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < height; ++y) {
    const guchar* src = in + y * inStride;
    auto* dst = reinterpret_cast<std::uint32_t*>(out + y * outStride);
    for (int x = 0; x < width; ++x, src += channels) {
      std::uint8_t a = alpha ? src[3] : 255;
      Argb plain = (Argb{src[0]} << 16) | (Argb{src[1]} << 8) | src[2];
      // The mask is compared with the plain colour, before premultiplying, and its own alpha byte
      // is ignored. A match becomes fully transparent, so premultiply() then yields 0.
      if (mask && (*mask & 0xFFFFFF) == plain) a = 0;
      dst[x] = premultiply(a, src[0], src[1], src[2]);
    }
  }
  cairo_surface_mark_dirty(surface);
  return bitmap;
}

}  // namespace

// Sizes below 1 are raised to 1, so this constructor makes a surface even for 0 by 0.
Bitmap::Bitmap(int width, int height)
    : native_(asNative(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(width, 1), std::max(height, 1)))) {}

Bitmap::Bitmap(int width, int height, double scale)
    : Bitmap(toPixels(std::max(width, 1), scale), toPixels(std::max(height, 1), scale)) {
  setScale(scale);
}

Bitmap::Bitmap(NativeBitmap* adopted) : native_(adopted) {}

// Takes another reference to the same surface; no pixels are copied.
Bitmap::Bitmap(const Bitmap& other)
    : native_(other.native_ ? asNative(cairo_surface_reference(cairoSurface(other))) : nullptr) {}

Bitmap& Bitmap::operator=(const Bitmap& other) {
  // The temporary takes the new reference, the move assignment swaps it in, and its destructor
  // releases the old surface.
  if (this != &other) *this = Bitmap(other);
  return *this;
}

Bitmap::Bitmap(Bitmap&& other) noexcept : native_(std::exchange(other.native_, nullptr)) {}

Bitmap& Bitmap::operator=(Bitmap&& other) noexcept {
  // The old surface goes to other and is released when other is destroyed, not here.
  std::swap(native_, other.native_);
  return *this;
}

Bitmap::~Bitmap() {
  if (native_) cairo_surface_destroy(cairoSurface(*this));
}

Bitmap Bitmap::decode(std::string_view bytes, std::optional<Argb> mask) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  bool ok = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), nullptr);
  // Close is called first in the expression so that it runs even after a failed write; a loader
  // has to be closed before its last reference goes.
  ok = gdk_pixbuf_loader_close(loader, nullptr) && ok;
  Bitmap bitmap;
  GdkPixbuf* pixbuf = ok ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  // The pixbuf belongs to the loader, so it is converted before the loader is released. On failure
  // the bitmap stays as default-constructed.
  if (pixbuf && gdk_pixbuf_get_bits_per_sample(pixbuf) == 8) bitmap = fromPixbuf(pixbuf, mask);
  g_object_unref(loader);
  return bitmap;
}

int Bitmap::pixelWidth() const { return native_ ? cairo_image_surface_get_width(cairoSurface(*this)) : 0; }
int Bitmap::pixelHeight() const { return native_ ? cairo_image_surface_get_height(cairoSurface(*this)) : 0; }
// A surface 150 pixels wide at scale 1.5 reports a width of 100.
int Bitmap::width() const { return static_cast<int>(std::lround(pixelWidth() / scale())); }
int Bitmap::height() const { return static_cast<int>(std::lround(pixelHeight() / scale())); }

double Bitmap::scale() const {
  if (!native_) return 1;
  double x = 1, y = 1;
  cairo_surface_get_device_scale(cairoSurface(*this), &x, &y);
  return x > 0 ? x : 1;
}

void Bitmap::setScale(double scale) {
  if (native_ && scale > 0) cairo_surface_set_device_scale(cairoSurface(*this), scale, scale);
}

Bitmap Bitmap::clone() const {
  if (!native_) return {};
  Bitmap copy(width(), height(), scale());
  copy.draw(*this, {0, 0, width(), height()});
  return copy;
}

Argb Bitmap::pixel(int x, int y) const {
  if (!native_ || x < 0 || y < 0 || x >= pixelWidth() || y >= pixelHeight()) return 0;
  cairo_surface_t* surface = cairoSurface(*this);
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  std::uint32_t p = reinterpret_cast<const std::uint32_t*>(data + y * cairo_image_surface_get_stride(surface))[x];
  std::uint32_t a = p >> 24;
  if (a == 0) return 0;
  // Undoes the premultiplication with rounding, which can lose a step: 200 at alpha 128 is stored
  // as 100 and comes back as 25564 / 128 = 199.
  auto un = [a](std::uint32_t c) { return std::min<std::uint32_t>(255, (c * 255 + a / 2) / a); };
  return (a << 24) | (un((p >> 16) & 0xFF) << 16) | (un((p >> 8) & 0xFF) << 8) | un(p & 0xFF);
}

void Bitmap::fill(Argb color) {
  if (!native_) return;
  cairo_t* cr = cairo_create(cairoSurface(*this));
  // SOURCE replaces what is there, alpha included, so a transparent colour clears the bitmap
  // instead of leaving it unchanged.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_rgba(cr, ((color >> 16) & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0, (color & 0xFF) / 255.0,
                        (color >> 24) / 255.0);
  cairo_paint(cr);
  cairo_destroy(cr);
}

bool Bitmap::writePng(const std::string& path) const {
  return native_ && cairo_surface_write_to_png(cairoSurface(*this), path.c_str()) == CAIRO_STATUS_SUCCESS;
}

}  // namespace skinkit
