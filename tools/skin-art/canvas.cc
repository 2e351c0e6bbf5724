/*
 * Records drawing commands on a Cairo recording surface and replays them into an image when pixels
 * or a PNG are wanted, so one set of strokes serves several scales. Shadows are the exception:
 * they are blurred as a bitmap at 1x and recorded as a mask. The free functions below draw shapes
 * on any context, and most of them consume the current path. Finish drawing before the first call
 * to pixel(), which keeps the image it renders.
 */
#include "canvas.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "png_deflate.h"

namespace skinart {
namespace {

// One box blur of an A8 buffer along rows (stride 1) or columns (stride = row length).
void boxBlurLine(std::vector<double>& line, int radius) {
  const int n = static_cast<int>(line.size());
  // prefix[i] holds the sum of the first i values, so each window sum is one subtraction whatever
  // the radius. It also lets the line be overwritten in place, since the results are read from the
  // sums alone.
  std::vector<double> prefix(static_cast<std::size_t>(n) + 1, 0.0);
  for (int i = 0; i < n; ++i) prefix[static_cast<std::size_t>(i) + 1] = prefix[static_cast<std::size_t>(i)] + line[static_cast<std::size_t>(i)];
  for (int i = 0; i < n; ++i) {
    const int lo = std::max(0, i - radius), hi = std::min(n, i + radius + 1);
    line[static_cast<std::size_t>(i)] = (prefix[static_cast<std::size_t>(hi)] - prefix[static_cast<std::size_t>(lo)]) / (2 * radius + 1);
  }
}

// Three box blurs come close to a Gaussian of the same spread.
void blurAlpha(std::vector<double>& alpha, int width, int height, double blur) {
  // Each pass reaches half the blur, and at least one pixel: a blur of 14 gives radius 7, a window
  // of 15 pixels.
  const int radius = std::max(1, static_cast<int>(std::lround(blur / 2)));
  std::vector<double> line;
  for (int pass = 0; pass < 3; ++pass) {
    line.resize(static_cast<std::size_t>(width));
    for (int y = 0; y < height; ++y) {
      std::copy_n(alpha.begin() + static_cast<long>(y) * width, width, line.begin());
      boxBlurLine(line, radius);
      std::copy(line.begin(), line.end(), alpha.begin() + static_cast<long>(y) * width);
    }
    line.resize(static_cast<std::size_t>(height));
    // Columns are copied into a contiguous line and back, so the same routine blurs both
    // directions.
    for (int x = 0; x < width; ++x) {
      for (int y = 0; y < height; ++y) line[static_cast<std::size_t>(y)] = alpha[static_cast<std::size_t>(y * width + x)];
      boxBlurLine(line, radius);
      for (int y = 0; y < height; ++y) alpha[static_cast<std::size_t>(y * width + x)] = line[static_cast<std::size_t>(y)];
    }
  }
}

// The recorded strokes as an image of `scale` device pixels a unit; the caller owns it.
cairo_surface_t* render(cairo_surface_t* recording, int width, int height, double scale) {
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(std::lround(width * scale)),
                                                      static_cast<int>(std::lround(height * scale)));
  // With the device scale set, the replay below still works in canvas units, while strokes are
  // rasterised at the full resolution. A 320 by 320 canvas at scale 2 becomes a sharp 640 by 640
  // image, not an enlarged one.
  cairo_surface_set_device_scale(image, scale, scale);
  cairo_t* cr = cairo_create(image);
  cairo_set_source_surface(cr, recording, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  // Cairo requires a flush before the pixels are read directly, as pixel() does.
  cairo_surface_flush(image);
  return image;
}

}  // namespace

Canvas::Canvas(int width, int height) : width_(width), height_(height) {
  const cairo_rectangle_t extents{0, 0, static_cast<double>(width), static_cast<double>(height)};
  recording_ = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents);
  cr_ = cairo_create(recording_);
}

// The null tests matter for a canvas that has been moved from, whose three pointers are all null.
Canvas::~Canvas() {
  if (cr_) cairo_destroy(cr_);
  if (recording_) cairo_surface_destroy(recording_);
  if (flat_) cairo_surface_destroy(flat_);
}

// Takes over the surfaces and nulls them in the source, so they are released once. A cairo_t*
// obtained from cr() earlier stays valid, since the context itself does not move.
Canvas::Canvas(Canvas&& other) noexcept
    : width_(other.width_),
      height_(other.height_),
      recording_(std::exchange(other.recording_, nullptr)),
      cr_(std::exchange(other.cr_, nullptr)),
      flat_(std::exchange(other.flat_, nullptr)) {}

std::uint32_t Canvas::pixel(int x, int y) const {
  // Rendered once and kept, so strokes added after the first call do not show up in later ones.
  if (!flat_) flat_ = render(recording_, width_, height_, 1);
  const unsigned char* row = cairo_image_surface_get_data(flat_) + y * cairo_image_surface_get_stride(flat_);
  const std::uint32_t p = reinterpret_cast<const std::uint32_t*>(row)[x];
  const std::uint32_t a = p >> 24;
  // A fully transparent pixel has no colour to recover, and the division below needs a nonzero
  // alpha.
  if (a == 0) return 0;
  // Cairo stores colours multiplied by alpha, and this undoes it with rounding: alpha 128 and
  // stored 64 give (64 * 255 + 64) / 128 = 128. The cap keeps a result from spilling into the
  // neighbouring channel.
  auto un = [a](std::uint32_t c) { return std::min<std::uint32_t>(255, (c * 255 + a / 2) / a); };
  return (a << 24) | (un((p >> 16) & 0xFF) << 16) | (un((p >> 8) & 0xFF) << 8) | un(p & 0xFF);
}

bool Canvas::writePng(const std::filesystem::path& path, double scale) const {
  cairo_surface_t* image = render(recording_, width_, height_, scale);
  std::string png;
  // Cairo takes a plain function pointer, so the lambda captures nothing and receives the string
  // through the closure argument.
  const auto collect = [](void* into, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(into)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
  };
  const bool drawn = cairo_surface_write_to_png_stream(image, collect, &png) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(image);
  const auto smaller = drawn ? deflatedAtBest(png) : std::nullopt;
  // The target file is opened only after encoding and recompression have succeeded, so a failure
  // up to here leaves an existing file alone.
  if (!smaller) return false;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(smaller->data(), static_cast<std::streamsize>(smaller->size()));
  return static_cast<bool>(out.flush());
}

void Canvas::shadow(const std::function<void(cairo_t*)>& shape, Color color, double opacity, double blur, double dx,
                    double dy) {
  cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, width_, height_);
  cairo_t* m = cairo_create(mask);
  // The offset is set before the shape draws its path, so callers give the shape in the same
  // coordinates as the object that casts the shadow.
  cairo_translate(m, dx, dy);
  shape(m);
  cairo_set_source_rgba(m, 0, 0, 0, 1);
  cairo_fill(m);
  cairo_destroy(m);
  cairo_surface_flush(mask);

  unsigned char* data = cairo_image_surface_get_data(mask);
  // Cairo may pad its rows, so the mask is indexed by stride while `alpha` is packed at width_
  // values a row.
  const int stride = cairo_image_surface_get_stride(mask);
  std::vector<double> alpha(static_cast<std::size_t>(width_) * height_);
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) alpha[static_cast<std::size_t>(y * width_ + x)] = data[y * stride + x];
  blurAlpha(alpha, width_, height_, blur);
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x)
      data[y * stride + x] = static_cast<unsigned char>(std::clamp(alpha[static_cast<std::size_t>(y * width_ + x)], 0.0, 255.0));
  // Tells Cairo that the pixels were changed behind its back; without it, cached contents could be
  // used.
  cairo_surface_mark_dirty(mask);

  setColor(cr_, color, opacity);
  // Recorded at this point in the drawing, so callers cast the shadow first and then paint the
  // object over it.
  cairo_mask_surface(cr_, mask, 0, 0);
  cairo_surface_destroy(mask);
}

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
  // Limits the radius to half the shorter side, so opposite corners cannot overlap: a 6-unit-high
  // bar gets at most 3.
  r = std::min({r, w / 2, h / 2});
  // Starts without a current point; otherwise the first arc would be joined to whatever was drawn
  // before. The arcs then run clockwise from the top right, and Cairo adds the straight sides
  // between them.
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

void setColor(cairo_t* cr, Color c, double alpha) {
  cairo_set_source_rgba(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0, alpha);
}

cairo_pattern_t* brandGradient(double x0, double y0, double x1, double y1) {
  cairo_pattern_t* p = cairo_pattern_create_linear(x0, y0, x1, y1);
  auto stop = [p](double at, Color c) { cairo_pattern_add_color_stop_rgb(p, at, c.r / 255.0, c.g / 255.0, c.b / 255.0); };
  stop(0.0, palette::kBrandStart);
  stop(0.55, palette::kBrandMiddle);
  stop(1.0, palette::kBrandEnd);
  return p;
}

void fillBrand(cairo_t* cr, double x0, double y0, double x1, double y1) {
  cairo_pattern_t* p = brandGradient(x0, y0, x1, y1);
  cairo_set_source(cr, p);
  cairo_fill(cr);
  // The context holds its own reference to the pattern, so this drops only the local one.
  cairo_pattern_destroy(p);
}

void strokeTick(cairo_t* cr, double x0, double y0, double x1, double y1, double x2, double y2, double width) {
  // Width, cap and join are restored at the end, so the caller's line settings survive the call.
  cairo_save(cr);
  cairo_set_line_width(cr, width);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_move_to(cr, x0, y0);
  cairo_line_to(cr, x1, y1);
  cairo_line_to(cr, x2, y2);
  cairo_stroke(cr);
  cairo_restore(cr);
}

void strokeMark(cairo_t* cr, double x, double y, double s) {
  cairo_save(cr);
  // Line width and points are all fractions of the side, so the mark keeps its proportions at any
  // size: on a 48-unit tile the line is 4.56 wide.
  cairo_set_line_width(cr, s * 0.095);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_move_to(cr, x + s * 0.22, y + s * 0.36);
  cairo_line_to(cr, x + s * 0.36, y + s * 0.68);
  cairo_line_to(cr, x + s * 0.50, y + s * 0.44);
  cairo_line_to(cr, x + s * 0.64, y + s * 0.68);
  cairo_line_to(cr, x + s * 0.78, y + s * 0.36);
  cairo_stroke(cr);
  // The light in the loft: a dot above the middle peak.
  cairo_arc(cr, x + s * 0.50, y + s * 0.27, s * 0.062, 0, 2 * M_PI);
  // The stroke above cleared the path, so the dot is filled alone, with no line leading to it.
  cairo_fill(cr);
  cairo_restore(cr);
}

}  // namespace skinart
