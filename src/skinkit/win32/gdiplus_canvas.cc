/*
 * Draws by letting GDI+ write directly into the target Bitmap's premultiplied pixels, so there is
 * no result to copy back and the target must outlive the canvas. The constructor lays a view and a
 * Graphics over the pixels and scales the transform, after which callers work in units. save() and
 * restore() move two stacks together, GDI+'s states and the clip rectangles handed out by
 * clipArea(). Text takes another way: drawText() finishes the pending shapes and passes the canvas
 * to the layout.
 */
#include "skinkit/win32/gdiplus_canvas.h"

#include <windows.h>
#include <objidl.h>  // left out by WIN32_LEAN_AND_MEAN, needed by GDI+'s headers

#include <algorithm>
// GDI+'s headers use min and max unqualified, which NOMINMAX takes away.
namespace Gdiplus {
using std::max;
using std::min;
}  // namespace Gdiplus
#include <gdiplus.h>

#include <mutex>

#include "skinkit/text_layout.h"
#include "skinkit/win32/native_bitmap.h"

namespace skinkit {
namespace {

// The casts keep the low byte of each shift: 0x80FF4020 becomes alpha 128, red 255, green 64, blue
// 32.
Gdiplus::Color toColor(Argb c) {
  return Gdiplus::Color(static_cast<BYTE>(c >> 24), static_cast<BYTE>(c >> 16), static_cast<BYTE>(c >> 8),
                        static_cast<BYTE>(c));
}

// A GDI+ view of a Bitmap's pixels, which it draws into directly.
std::unique_ptr<Gdiplus::Bitmap> viewOf(const Bitmap& bitmap) {
  // The view neither copies nor owns the pixels, so the bitmap must stay alive as long as the
  // view, and native() must not be null.
  NativeBitmap* n = bitmap.native();
  return std::make_unique<Gdiplus::Bitmap>(n->pixelWidth, n->pixelHeight, n->stride(), PixelFormat32bppPARGB,
                                           reinterpret_cast<BYTE*>(n->pixels.data()));
}

}  // namespace

void startGdiplus() {
  static std::once_flag once;
  // A thread that arrives during the start waits for it to finish, so GDI+ is ready once this
  // returns.
  std::call_once(once, [] {
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartup(&token, &input, nullptr);  // kept until the process ends
  });
}

// Members are destroyed in reverse order, so the Graphics goes before the view it draws on.
struct GdiplusCanvas::Gdi {
  std::unique_ptr<Gdiplus::Bitmap> view;
  std::unique_ptr<Gdiplus::Graphics> graphics;
};

std::unique_ptr<Canvas> Canvas::on(Bitmap& target) { return std::make_unique<GdiplusCanvas>(target); }

GdiplusCanvas::GdiplusCanvas(Bitmap& target) : target_(target), gdi_(std::make_unique<Gdi>()) {
  // Has to come before the first GDI+ object is made.
  startGdiplus();
  gdi_->view = viewOf(target);
  gdi_->graphics = std::make_unique<Gdiplus::Graphics>(gdi_->view.get());
  Gdiplus::Graphics& g = *gdi_->graphics;
  g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
  // Puts whole coordinates on pixel edges instead of pixel centres, so at scale 1 a filled
  // rectangle has sharp borders despite the antialiasing.
  g.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
  g.SetInterpolationMode(Gdiplus::InterpolationModeBilinear);
  g.SetCompositingMode(Gdiplus::CompositingModeSourceOver);
  if (target.scale() != 1) g.ScaleTransform(static_cast<float>(target.scale()), static_cast<float>(target.scale()));
  // The bottom entry is the whole target in units. It must never be popped, since clipArea(),
  // clip() and save() read the last entry unasked.
  clips_.push_back({0, 0, target.width(), target.height()});
}

GdiplusCanvas::~GdiplusCanvas() { flush(); }

void GdiplusCanvas::flush() { gdi_->graphics->Flush(Gdiplus::FlushIntentionSync); }

void GdiplusCanvas::save() {
  states_.push_back(gdi_->graphics->Save());
  // The copy is what clip() narrows, leaving the outer rectangle for restore(). There is always
  // one more clip than saved states.
  clips_.push_back(clips_.back());
}

void GdiplusCanvas::restore() {
  // A restore() without its save() is ignored, which also keeps the bottom clip in place.
  if (states_.empty()) return;
  gdi_->graphics->Restore(states_.back());
  states_.pop_back();
  clips_.pop_back();
}

// The clip can only shrink; the way back to a wider one is restore().
void GdiplusCanvas::clip(Rect area) {
  gdi_->graphics->IntersectClip(Gdiplus::Rect(area.left, area.top, area.width(), area.height()));
  clips_.back() = clips_.back().intersect(area);
}

void GdiplusCanvas::mirrorBetween(int left, int right) {
  // GDI+ applies the later call to a point first, so x is negated and then moved, landing at left
  // + right - x. Between 10 and 110, 10 goes to 110 and 30 to 90.
  gdi_->graphics->TranslateTransform(static_cast<float>(left + right), 0);
  gdi_->graphics->ScaleTransform(-1, 1);
}

void GdiplusCanvas::fillRect(Rect area, Argb color) {
  Gdiplus::SolidBrush brush(toColor(color));
  gdi_->graphics->FillRectangle(&brush, area.left, area.top, area.width(), area.height());
}

void GdiplusCanvas::strokeRect(Rect area, Argb color, int lineWidth) {
  Gdiplus::Pen pen(toColor(color), static_cast<float>(lineWidth));
  // A pen is centred on its path, so the path is drawn in by half the width to keep the line
  // inside the area. For an area from 0 to 10 and a width of 2, the path runs from 1 to 9 and the
  // line covers 0 to 2 and 8 to 10.
  const float half = lineWidth / 2.0f;
  gdi_->graphics->DrawRectangle(&pen, area.left + half, area.top + half, static_cast<float>(area.width() - lineWidth),
                                static_cast<float>(area.height() - lineWidth));
}

// Unlike strokeRect(), the given rectangle is the middle of the line, which reaches half its width
// outside.
void GdiplusCanvas::strokeRoundRect(double x, double y, double w, double h, double radius, Argb color,
                                    double lineWidth) {
  const float r = static_cast<float>(radius), d = 2 * r;
  const float fx = static_cast<float>(x), fy = static_cast<float>(y), fw = static_cast<float>(w),
              fh = static_cast<float>(h);
  Gdiplus::GraphicsPath path;
  // The arcs run clockwise from the top right corner; GDI+ joins the end of each to the start of
  // the next with a straight side.
  path.AddArc(fx + fw - d, fy, d, d, 270, 90);
  path.AddArc(fx + fw - d, fy + fh - d, d, d, 0, 90);
  path.AddArc(fx, fy + fh - d, d, d, 90, 90);
  path.AddArc(fx, fy, d, d, 180, 90);
  path.CloseFigure();
  Gdiplus::Pen pen(toColor(color), static_cast<float>(lineWidth));
  gdi_->graphics->DrawPath(&pen, &path);
}

void GdiplusCanvas::drawPicture(const Bitmap& picture, Rect from, Rect to, bool tile, int alpha) {
  if (from.empty() || to.empty() || picture.empty()) return;
  auto source = viewOf(picture);
  const double s = picture.scale();
  auto px = [s](int units) { return Bitmap::toPixels(units, s); };
  // Each edge is converted by itself, not the width, so parts that touch in units also touch in
  // pixels.
  Gdiplus::Rect part(px(from.left), px(from.top), px(from.right) - px(from.left), px(from.bottom) - px(from.top));
  Gdiplus::ImageAttributes attributes;
  if (alpha < 255) {
    // Only alpha is multiplied: an alpha of 128 keeps about half of the picture's opacity.
    Gdiplus::ColorMatrix fade = {{{1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 0, 1, 0, 0}, {0, 0, 0, alpha / 255.0f, 0},
                                  {0, 0, 0, 0, 1}}};
    attributes.SetColorMatrix(&fade);
  }
  Gdiplus::Graphics& g = *gdi_->graphics;
  if (tile) {
    Gdiplus::TextureBrush brush(source.get(), Gdiplus::RectF(static_cast<float>(part.X), static_cast<float>(part.Y),
                                                             static_cast<float>(part.Width), static_cast<float>(part.Height)),
                                &attributes);
    // Brings the tile from source pixels to units, so 30 pixels at scale 1.5 repeat every 20
    // units. The move is appended, which applies it after the scaling and puts a tile's corner
    // exactly on that of the area.
    brush.ScaleTransform(static_cast<float>(1 / s), static_cast<float>(1 / s));
    brush.TranslateTransform(static_cast<float>(to.left), static_cast<float>(to.top), Gdiplus::MatrixOrderAppend);
    g.FillRectangle(&brush, to.left, to.top, to.width(), to.height());
    return;
  }
  // Edges repeat their own pixels instead of fading into transparency, as Cairo's pad does.
  attributes.SetWrapMode(Gdiplus::WrapModeTileFlipXY);
  // A stretched axis reaches half a source pixel further each way, its destination as far in
  // proportion, clipped back to the area: the same pixels as drawn directly, but Wine's GDI+,
  // which samples a pixel's centre half a source pixel back and leaves what falls before the
  // source bare, covers the first column too (a seam beside a nine-part picture's corner).
  Gdiplus::RectF src(static_cast<float>(part.X), static_cast<float>(part.Y), static_cast<float>(part.Width),
                     static_cast<float>(part.Height));
  Gdiplus::RectF dst(static_cast<float>(to.left), static_cast<float>(to.top), static_cast<float>(to.width()),
                     static_cast<float>(to.height()));
  // Compares sizes in source pixels: at scale 1.5, a part 15 pixels wide counts as unstretched in
  // 10 units and as stretched in 40.
  const bool stretchedX = px(to.width()) != part.Width, stretchedY = px(to.height()) != part.Height;
  if (stretchedX) {
    const float perPixel = dst.Width / src.Width;
    // Example: 4 source pixels over 40 units are 10 units each. The source becomes 5 pixels wide
    // and starts half a pixel earlier, the destination 50 units wide and 5 earlier, so the ratio
    // stays the same.
    src.X -= 0.5f, src.Width += 1, dst.X -= perPixel / 2, dst.Width += perPixel;
  }
  if (stretchedY) {
    const float perPixel = dst.Height / src.Height;
    src.Y -= 0.5f, src.Height += 1, dst.Y -= perPixel / 2, dst.Height += perPixel;
  }
  const Gdiplus::GraphicsState state = g.Save();
  // Cuts off what the widened destination would paint outside the area. The state is saved in GDI+
  // alone, so clips_ is not touched.
  if (stretchedX || stretchedY) g.IntersectClip(Gdiplus::Rect(to.left, to.top, to.width(), to.height()));
  g.DrawImage(source.get(), dst, src.X, src.Y, src.Width, src.Height, Gdiplus::UnitPixel, &attributes);
  g.Restore(state);
}

void GdiplusCanvas::drawText(const TextLayout& layout) {
  // The layout works on the same pixels, so the shapes beneath must already be in them.
  flush();
  layout.draw(*this);
}

}  // namespace skinkit
