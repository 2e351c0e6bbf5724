// The pictures of the running page's carousel, 650 x 300 each. The window draws each
// picture's caption in grey over its upper part (y 40 to 140), so the pictures keep that
// band light and put their drawing below it, clear of the dots along the bottom edge.
#include <cmath>

#include "catalogue.h"

namespace skinart {
namespace {

constexpr int kWidth = 650;
constexpr int kHeight = 300;

// Paints the full canvas, so it has to come before anything else in a picture. Both discs reach
// past the canvas edges and show only in part.
void backdrop(cairo_t* cr) {
  cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, kHeight);
  cairo_pattern_add_color_stop_rgb(p, 0, 0xF5 / 255.0, 0xF7 / 255.0, 1.0);
  cairo_pattern_add_color_stop_rgb(p, 1, 0xE8 / 255.0, 0xF4 / 255.0, 0xF8 / 255.0);
  cairo_set_source(cr, p);
  cairo_paint(cr);
  cairo_pattern_destroy(p);
  setColor(cr, palette::kBrandStart, 0.05);
  cairo_arc(cr, 40, 300, 140, 0, 2 * M_PI);
  cairo_fill(cr);
  setColor(cr, palette::kBrandEnd, 0.07);
  cairo_arc(cr, 620, 250, 120, 0, 2 * M_PI);
  cairo_fill(cr);
}

// A floating white card with a soft shadow.
void card(Canvas& c, double x, double y, double w, double h, double r) {
  // The shadow goes down first and the white card covers its middle, leaving just the soft rim
  // visible.
  c.shadow([=](cairo_t* cr) { roundedRect(cr, x, y, w, h, r); }, rgb(0x1B2559), 0.16, 12, 0, 5);
  roundedRect(c.cr(), x, y, w, h, r);
  setColor(c.cr(), palette::kWhite);
  cairo_fill(c.cr());
}

void bar(cairo_t* cr, double x, double y, double w, double h, Color color, double alpha = 1.0) {
  // A radius of half the height gives fully rounded ends; this also serves for the 1-unit rule
  // under the title bar in welcome().
  roundedRect(cr, x, y, w, h, h / 2);
  setColor(cr, color, alpha);
  cairo_fill(cr);
}

void brandBar(cairo_t* cr, double x, double y, double w, double h) {
  roundedRect(cr, x, y, w, h, h / 2);
  // The gradient runs over the bar's own width, so a bar of any length or position shows all the
  // brand colours from end to end.
  fillBrand(cr, x, y, x + w, y);
}

// 1: welcome, the product's window ready to use.
Canvas welcome() {
  Canvas c(kWidth, kHeight);
  cairo_t* cr = c.cr();
  backdrop(cr);
  // The card spans x 190 to 460 and y 150 to 268. The coordinates below are absolute, not relative
  // to it, so moving the card means moving its contents too.
  card(c, 190, 150, 270, 118, 10);
  // title bar
  for (int i = 0; i < 3; ++i) {
    cairo_arc(cr, 206 + i * 12, 164, 3.5, 0, 2 * M_PI);
    setColor(cr, i == 0 ? palette::kDanger : i == 1 ? palette::kWarning : palette::kSuccess, 0.85);
    cairo_fill(cr);
  }
  bar(cr, 190, 176, 270, 1, palette::kTrack);
  // sidebar
  roundedRect(cr, 202, 188, 56, 68, 6);
  setColor(cr, palette::kSky);
  cairo_fill(cr);
  // Rows start at y 197, 211, 225 and 239, inside the panel that ends at 256. The first is longer
  // and in the accent colour, like a selected entry.
  for (int i = 0; i < 4; ++i) bar(cr, 210, 197 + i * 14, i == 0 ? 40 : 32, 6, i == 0 ? palette::kAccent : palette::kBorder);
  // content: a tile with the mark and lines
  roundedRect(cr, 270, 188, 48, 48, 10);
  fillBrand(cr, 270, 188, 318, 236);
  setColor(cr, palette::kWhite);
  strokeMark(cr, 270, 188, 48);
  bar(cr, 330, 192, 110, 8, palette::kInk, 0.75);
  bar(cr, 330, 208, 90, 6, palette::kBorder);
  bar(cr, 330, 221, 100, 6, palette::kBorder);
  // The coloured bar ends at x 390 and the grey one runs from 398 to 444, which leaves a gap of 8
  // between them.
  brandBar(cr, 270, 246, 120, 8);
  bar(cr, 398, 246, 46, 8, palette::kTrack);
  // a small tick badge: ready
  c.shadow([](cairo_t* s) { cairo_arc(s, 452, 152, 16, 0, 2 * M_PI); }, rgb(0x1B2559), 0.25, 8, 0, 3);
  // Centred near the card's top right corner at (460, 150), so the badge overlaps the edge; it is
  // drawn after the card to lie on top.
  cairo_arc(cr, 452, 152, 16, 0, 2 * M_PI);
  setColor(cr, palette::kSuccess);
  cairo_fill(cr);
  setColor(cr, palette::kWhite);
  strokeTick(cr, 445, 152, 450, 157, 459, 147, 3);
  return c;
}

// 2: clean and fast, an uncluttered panel with motion lines.
Canvas cleanAndFast() {
  Canvas c(kWidth, kHeight);
  cairo_t* cr = c.cr();
  backdrop(cr);
  // motion lines
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_width(cr, 4);
  // Each entry is start x, y and length. The right ends fall at x 210 to 212, just short of the
  // card at 232.
  const double lines[][3] = {{150, 178, 60}, {128, 204, 84}, {160, 230, 52}};
  for (const auto& l : lines) {
    // The gradient follows the line's own extent, from transparent at the left to 0.6 opacity at
    // the right, so the line seems to trail away from the card.
    cairo_pattern_t* p = cairo_pattern_create_linear(l[0], 0, l[0] + l[2], 0);
    cairo_pattern_add_color_stop_rgba(p, 0, 0x43 / 255.0, 0x53 / 255.0, 0xE0 / 255.0, 0);
    cairo_pattern_add_color_stop_rgba(p, 1, 0x43 / 255.0, 0x53 / 255.0, 0xE0 / 255.0, 0.6);
    cairo_set_source(cr, p);
    cairo_move_to(cr, l[0], l[1]);
    cairo_line_to(cr, l[0] + l[2], l[1]);
    cairo_stroke(cr);
    cairo_pattern_destroy(p);
  }
  card(c, 232, 152, 220, 112, 12);
  // a gauge at full speed
  cairo_set_line_width(cr, 8);
  setColor(cr, palette::kTrack);
  // Angles grow clockwise because y points down: the arc goes from the lower left over the top to
  // the lower right, 1.4 pi in all, and leaves the gap at the bottom.
  cairo_arc(cr, 290, 222, 34, M_PI * 0.8, M_PI * 2.2);
  cairo_stroke(cr);
  cairo_pattern_t* g = brandGradient(256, 0, 324, 0);
  cairo_set_source(cr, g);
  // Covers 1.25 of the track's 1.4 pi, about nine tenths, so a piece of grey stays visible at the
  // end.
  cairo_arc(cr, 290, 222, 34, M_PI * 0.8, M_PI * 2.05);
  cairo_stroke(cr);
  cairo_pattern_destroy(g);
  setColor(cr, palette::kInk);
  cairo_set_line_width(cr, 3);
  cairo_move_to(cr, 290, 222);
  // The needle is 24 long inside a radius of 34, so it stops short of the ring; at 1.9 pi its tip
  // lies near (313, 215), to the right and slightly up.
  cairo_line_to(cr, 290 + 24 * std::cos(M_PI * 1.9), 222 + 24 * std::sin(M_PI * 1.9));
  cairo_stroke(cr);
  cairo_arc(cr, 290, 222, 5, 0, 2 * M_PI);
  cairo_fill(cr);
  // calm settings rows
  for (int i = 0; i < 3; ++i) {
    const double y = 180 + i * 26;
    bar(cr, 344, y, 54, 7, palette::kBorder);
    roundedRect(cr, 410, y - 5, 28, 16, 8);
    // The middle switch is off: grey, with its knob at x 418 rather than 430. The knob's radius of
    // 6 leaves 2 units to the pill's edge on either side, and y + 3 is the pill's centre line.
    if (i != 1) fillBrand(cr, 410, y, 438, y);
    else {
      setColor(cr, palette::kTrack);
      cairo_fill(cr);
    }
    cairo_arc(cr, i != 1 ? 430 : 418, y + 3, 6, 0, 2 * M_PI);
    setColor(cr, palette::kWhite);
    cairo_fill(cr);
  }
  return c;
}

void folder(cairo_t* cr, double x, double y, double w, double h, Color back, Color front) {
  roundedRect(cr, x, y, w * 0.45, h * 0.3, 5);
  setColor(cr, back);
  cairo_fill(cr);
  roundedRect(cr, x, y + h * 0.12, w, h * 0.88, 7);
  setColor(cr, back);
  cairo_fill(cr);
  roundedRect(cr, x, y + h * 0.26, w, h * 0.74, 7);
  setColor(cr, front);
  cairo_fill(cr);
}

// 3: work within reach, folders that open, organise and share.
Canvas withinReach() {
  Canvas c(kWidth, kHeight);
  cairo_t* cr = c.cr();
  backdrop(cr);
  card(c, 190, 150, 262, 116, 12);
  // The folders are 68 wide and 81 apart, which leaves 13 between them and 16 to the card's edge
  // on both sides. The label bars below repeat the step of 81, so the two must change together.
  folder(cr, 206, 164, 68, 56, rgb(0x3446C8), palette::kBrandStart);
  folder(cr, 287, 164, 68, 56, rgb(0x2B6BC9), palette::kBrandMiddle);
  folder(cr, 368, 164, 68, 56, rgb(0x1795A8), palette::kBrandEnd);
  for (int i = 0; i < 3; ++i) bar(cr, 212 + i * 81, 234, 56, 6, palette::kBorder);
  for (int i = 0; i < 3; ++i) bar(cr, 212 + i * 81, 248, 36, 6, palette::kTrack);
  // share: three linked nodes
  const double nodes[][2] = {{484, 178}, {510, 162}, {510, 196}};
  setColor(cr, palette::kAccent);
  cairo_set_line_width(cr, 2.5);
  cairo_move_to(cr, nodes[0][0], nodes[0][1]);
  cairo_line_to(cr, nodes[1][0], nodes[1][1]);
  // A second move_to starts a new piece of the same path, so one stroke draws both links from the
  // first node.
  cairo_move_to(cr, nodes[0][0], nodes[0][1]);
  cairo_line_to(cr, nodes[2][0], nodes[2][1]);
  cairo_stroke(cr);
  // Drawn after the links, so each white disc hides the line ends beneath it.
  for (const auto& n : nodes) {
    cairo_arc(cr, n[0], n[1], 7, 0, 2 * M_PI);
    setColor(cr, palette::kWhite);
    // Keeps the path after filling, so the same circle can be outlined next; a plain fill would
    // clear it.
    cairo_fill_preserve(cr);
    setColor(cr, palette::kAccent);
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
  }
  return c;
}

}  // namespace

// Hands over the painting functions, not finished canvases, so nothing is drawn here.
void addCarouselPictures(std::vector<Picture>& out) {
  out.push_back({"skin/anima/1.png", welcome});
  out.push_back({"skin/anima/2.png", cleanAndFast});
  out.push_back({"skin/anima/3.png", withinReach});
}

}  // namespace skinart
