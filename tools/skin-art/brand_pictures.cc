// The pictures that carry the brand: the two backgrounds of the main window, the logo in
// its sizes, the application icon, and the launch-hint window's card and ring frames.
#include <cmath>
#include <cstdio>

#include "catalogue.h"

namespace skinart {
namespace {

constexpr int kWidth = 650;
constexpr int kHeight = 360;
// The coloured band at the top of the install page; the controls below it sit on white.
constexpr int kHeroHeight = 228;

void paintHero(Canvas& c, bool complete) {
  cairo_t* cr = c.cr();
  setColor(cr, palette::kWhite);
  cairo_paint(cr);
  cairo_save(cr);
  cairo_rectangle(cr, 0, 0, kWidth, kHeroHeight);
  cairo_clip(cr);
  cairo_rectangle(cr, 0, 0, kWidth, kHeroHeight);
  if (complete) fillBrand(cr, kWidth, 0, 0, kHeroHeight);
  else fillBrand(cr, 0, 0, kWidth, kHeroHeight);

  if (complete) {
    // Rings spreading from the logo: the run has come to its end.
    cairo_set_line_width(cr, 1.5);
    for (int i = 1; i <= 7; ++i) {
      setColor(cr, palette::kWhite, 0.11 - i * 0.012);
      cairo_arc(cr, kWidth / 2.0, 92, 52 + i * 34, 0, 2 * M_PI);
      cairo_stroke(cr);
    }
  } else {
    // Soft light from the corners.
    setColor(cr, palette::kWhite, 0.08);
    cairo_arc(cr, 585, -30, 170, 0, 2 * M_PI);
    cairo_fill(cr);
    setColor(cr, palette::kWhite, 0.05);
    cairo_arc(cr, 40, 250, 150, 0, 2 * M_PI);
    cairo_fill(cr);
  }
  // A calm horizon line of hills across the bottom of the band.
  setColor(cr, palette::kWhite, 0.07);
  cairo_move_to(cr, 0, 196);
  cairo_curve_to(cr, 160, 160, 300, 222, 450, 190);
  cairo_curve_to(cr, 540, 172, 600, 176, kWidth, 168);
  cairo_line_to(cr, kWidth, kHeroHeight);
  cairo_line_to(cr, 0, kHeroHeight);
  cairo_close_path(cr);
  cairo_fill(cr);
  setColor(cr, palette::kWhite, 0.06);
  cairo_move_to(cr, 0, 212);
  cairo_curve_to(cr, 200, 186, 380, 226, kWidth, 196);
  cairo_line_to(cr, kWidth, kHeroHeight);
  cairo_line_to(cr, 0, kHeroHeight);
  cairo_close_path(cr);
  cairo_fill(cr);
  cairo_restore(cr);
}

Canvas background(bool complete) {
  Canvas c(kWidth, kHeight);
  paintHero(c, complete);
  return c;
}

// The logo on the coloured band: a white tile with the mark in the brand gradient.
Canvas heroLogo() {
  constexpr double kTile = 72, kLeft = 8, kTop = 6;
  Canvas c(88, 88);
  c.shadow([](cairo_t* cr) { roundedRect(cr, kLeft, kTop, kTile, kTile, 18); }, rgb(0x101840), 0.30, 10, 0, 4);
  cairo_t* cr = c.cr();
  roundedRect(cr, kLeft, kTop, kTile, kTile, 18);
  setColor(cr, palette::kWhite);
  cairo_fill(cr);
  cairo_pattern_t* p = brandGradient(kLeft, kTop, kLeft + kTile, kTop + kTile);
  cairo_set_source(cr, p);
  strokeMark(cr, kLeft, kTop, kTile);
  cairo_pattern_destroy(p);
  return c;
}

// The logo on white: a tile in the brand gradient with a white mark. Also the icon.
Canvas brandTile(int size) {
  Canvas c(size, size);
  cairo_t* cr = c.cr();
  const double margin = size >= 32 ? size * 0.06 : 0;
  const double tile = size - 2 * margin;
  roundedRect(cr, margin, margin, tile, tile, tile * 0.23);
  fillBrand(cr, margin, margin, margin + tile, margin + tile);
  setColor(cr, palette::kWhite);
  strokeMark(cr, margin, margin, tile);
  return c;
}

// The launch-hint window: a white card with a soft shadow on a transparent window.
Canvas waitingCard() {
  Canvas c(320, 320);
  c.shadow([](cairo_t* cr) { roundedRect(cr, 12, 12, 296, 296, 18); }, rgb(0x101840), 0.16, 14, 0, 4);
  cairo_t* cr = c.cr();
  roundedRect(cr, 12, 12, 296, 296, 18);
  setColor(cr, palette::kWhite);
  cairo_fill(cr);
  return c;
}

Color mix(Color a, Color b, double t) {
  auto m = [t](std::uint8_t x, std::uint8_t y) { return static_cast<std::uint8_t>(std::lround(x + (y - x) * t)); };
  return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b)};
}

// Frame `index` of the 21 frames of the ring that turns around the logo of the launch-hint
// window; the window shows one every 50 ms.
constexpr int kRingFrames = 21;
constexpr double kRingX = 160, kRingY = 132, kRingRadius = 58;

Canvas ringFrame(int index) {
  Canvas c(320, 320);
  cairo_t* cr = c.cr();
  cairo_set_line_width(cr, 6);
  setColor(cr, palette::kTrack);
  cairo_arc(cr, kRingX, kRingY, kRingRadius, 0, 2 * M_PI);
  cairo_stroke(cr);
  // A comet: a head in full colour and a tail that fades, drawn as short pieces.
  const double head = -M_PI / 2 + index * 2 * M_PI / kRingFrames;
  constexpr double kLength = 1.9;
  constexpr int kPieces = 32;
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  for (int i = 0; i < kPieces; ++i) {
    const double t = static_cast<double>(i + 1) / kPieces;
    const double from = head - kLength + kLength * i / kPieces;
    const double to = head - kLength + kLength * (i + 1) / kPieces;
    setColor(cr, mix(palette::kBrandEnd, palette::kBrandStart, t), t * t);
    cairo_arc(cr, kRingX, kRingY, kRingRadius, from, to);
    cairo_stroke(cr);
  }
  return c;
}

}  // namespace

void addBrandPictures(std::vector<Picture>& out) {
  out.push_back({"skin/backgroud.png", [] { return background(false); }});
  out.push_back({"skin/backgroud_complete.png", [] { return background(true); }});
  out.push_back({"skin/logo.png", heroLogo});
  out.push_back({"skin/logo_running.png", [] { return brandTile(64); }});
  for (int size : {16, 24, 32, 48, 64, 128, 256}) {
    out.push_back({"skin/icon/wayloft_" + std::to_string(size) + ".png", [size] { return brandTile(size); }});
  }
  out.push_back({"skin/waiting.png", waitingCard});
  for (int i = 0; i < kRingFrames; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "skin/gif/bg%02d.png", i);
    out.push_back({name, [i] { return ringFrame(i); }});
  }
}

}  // namespace skinart
