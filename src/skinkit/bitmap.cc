#include "skinkit/bitmap.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <utility>

#include "skinkit/font_table.h"
#include "skinkit/text_layout.h"

namespace skinkit {
namespace {

// Cairo keeps premultiplied ARGB in native-endian 32-bit words.
std::uint32_t premultiply(std::uint8_t a, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  auto mul = [a](std::uint8_t c) { return static_cast<std::uint32_t>((c * a + 127) / 255); };
  return (static_cast<std::uint32_t>(a) << 24) | (mul(r) << 16) | (mul(g) << 8) | mul(b);
}

Bitmap fromPixbuf(GdkPixbuf* pixbuf, std::optional<Argb> mask) {
  const int width = gdk_pixbuf_get_width(pixbuf);
  const int height = gdk_pixbuf_get_height(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
  const int inStride = gdk_pixbuf_get_rowstride(pixbuf);
  const guchar* in = gdk_pixbuf_read_pixels(pixbuf);
  Bitmap bitmap(width, height);
  cairo_surface_t* surface = bitmap.surface();
  cairo_surface_flush(surface);
  unsigned char* out = cairo_image_surface_get_data(surface);
  const int outStride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < height; ++y) {
    const guchar* src = in + y * inStride;
    auto* dst = reinterpret_cast<std::uint32_t*>(out + y * outStride);
    for (int x = 0; x < width; ++x, src += channels) {
      std::uint8_t a = alpha ? src[3] : 255;
      Argb plain = (Argb{src[0]} << 16) | (Argb{src[1]} << 8) | src[2];
      if (mask && (*mask & 0xFFFFFF) == plain) a = 0;
      dst[x] = premultiply(a, src[0], src[1], src[2]);
    }
  }
  cairo_surface_mark_dirty(surface);
  return bitmap;
}

}  // namespace

Bitmap::Bitmap(int width, int height)
    : surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(width, 1), std::max(height, 1))) {}

Bitmap::Bitmap(int width, int height, int scale) : Bitmap(std::max(width, 1) * scale, std::max(height, 1) * scale) {
  setScale(scale);
}

Bitmap::Bitmap(cairo_surface_t* adopted) : surface_(adopted) {}

Bitmap::Bitmap(const Bitmap& other) : surface_(other.surface_ ? cairo_surface_reference(other.surface_) : nullptr) {}

Bitmap& Bitmap::operator=(const Bitmap& other) {
  if (this != &other) *this = Bitmap(other);
  return *this;
}

Bitmap::Bitmap(Bitmap&& other) noexcept : surface_(std::exchange(other.surface_, nullptr)) {}

Bitmap& Bitmap::operator=(Bitmap&& other) noexcept {
  std::swap(surface_, other.surface_);
  return *this;
}

Bitmap::~Bitmap() {
  if (surface_) cairo_surface_destroy(surface_);
}

Bitmap Bitmap::decode(std::string_view bytes, std::optional<Argb> mask) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  bool ok = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), nullptr);
  ok = gdk_pixbuf_loader_close(loader, nullptr) && ok;
  Bitmap bitmap;
  GdkPixbuf* pixbuf = ok ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  if (pixbuf && gdk_pixbuf_get_bits_per_sample(pixbuf) == 8) bitmap = fromPixbuf(pixbuf, mask);
  g_object_unref(loader);
  return bitmap;
}

int Bitmap::pixelWidth() const { return surface_ ? cairo_image_surface_get_width(surface_) : 0; }
int Bitmap::pixelHeight() const { return surface_ ? cairo_image_surface_get_height(surface_) : 0; }
int Bitmap::width() const { return pixelWidth() / scale(); }
int Bitmap::height() const { return pixelHeight() / scale(); }

int Bitmap::scale() const {
  if (!surface_) return 1;
  double x = 1, y = 1;
  cairo_surface_get_device_scale(surface_, &x, &y);
  return std::max(1, static_cast<int>(x));
}

void Bitmap::setScale(int scale) {
  if (surface_ && scale >= 1) cairo_surface_set_device_scale(surface_, scale, scale);
}

Bitmap Bitmap::clone() const {
  if (!surface_) return {};
  Bitmap copy(width(), height(), scale());
  copy.draw(*this, {0, 0, width(), height()});
  return copy;
}

Argb Bitmap::pixel(int x, int y) const {
  if (!surface_ || x < 0 || y < 0 || x >= pixelWidth() || y >= pixelHeight()) return 0;
  cairo_surface_flush(surface_);
  const unsigned char* data = cairo_image_surface_get_data(surface_);
  std::uint32_t p = reinterpret_cast<const std::uint32_t*>(data + y * cairo_image_surface_get_stride(surface_))[x];
  std::uint32_t a = p >> 24;
  if (a == 0) return 0;
  auto un = [a](std::uint32_t c) { return std::min<std::uint32_t>(255, (c * 255 + a / 2) / a); };
  return (a << 24) | (un((p >> 16) & 0xFF) << 16) | (un((p >> 8) & 0xFF) << 8) | un(p & 0xFF);
}

void Bitmap::fill(Argb color) {
  if (!surface_) return;
  cairo_t* cr = cairo_create(surface_);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_rgba(cr, ((color >> 16) & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0, (color & 0xFF) / 255.0,
                        (color >> 24) / 255.0);
  cairo_paint(cr);
  cairo_destroy(cr);
}

void Bitmap::draw(const Bitmap& source, Rect to, Rect from) {
  if (!surface_ || source.empty() || to.empty()) return;
  if (from.empty()) from = {0, 0, source.width(), source.height()};
  cairo_t* cr = cairo_create(surface_);
  cairo_rectangle(cr, to.left, to.top, to.width(), to.height());
  cairo_clip(cr);
  cairo_translate(cr, to.left, to.top);
  cairo_scale(cr, static_cast<double>(to.width()) / from.width(), static_cast<double>(to.height()) / from.height());
  cairo_set_source_surface(cr, source.surface(), -from.left, -from.top);
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_paint(cr);
  cairo_destroy(cr);
}

void Bitmap::drawText(std::string_view text, const FontSpec& font, Argb color, Rect box, unsigned align) {
  if (!surface_) return;
  FontTable fonts;
  fonts.setDefault(font);
  RichText run = plainRun(text);
  TextLayout layout(run, fonts, TextLook{-1, color, color, align}, box);
  cairo_t* cr = cairo_create(surface_);
  layout.draw(cr);
  cairo_destroy(cr);
}

bool Bitmap::writePng(const std::string& path) const {
  return surface_ && cairo_surface_write_to_png(surface_, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

}  // namespace skinkit
