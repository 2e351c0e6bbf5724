// The pictures of the controls: buttons in their states, window buttons, check boxes, the
// combo box and edit frames, the progress bar, the carousel dots, the message-box card and
// icons, the warning sign and the scroll bar. Buttons and frames are drawn small and
// stretched by the layouts with a nine-part "corner".
#include <cmath>

#include "catalogue.h"

namespace skinart {
namespace {

enum class State { Normal, Hot, Pushed, Disabled };

const char* suffix(State s) {
  switch (s) {
    case State::Normal: return "normal";
    case State::Hot: return "hot";
    case State::Pushed: return "pushed";
    case State::Disabled: return "disabled";
  }
  return "";
}

// The main call to action (Install, Start, Try again): the brand colour, lighter when
// hovered, deeper when pressed, grey when disabled.
Canvas primaryButton(State s) {
  Canvas c(120, 44);
  cairo_t* cr = c.cr();
  roundedRect(cr, 0, 0, 120, 44, 8);
  switch (s) {
    case State::Normal: fillBrand(cr, 0, 0, 120, 0); break;
    case State::Hot:
      fillBrand(cr, 0, 0, 120, 0);
      roundedRect(cr, 0, 0, 120, 44, 8);
      setColor(cr, palette::kWhite, 0.12);
      cairo_fill(cr);
      break;
    case State::Pushed:
      fillBrand(cr, 0, 0, 120, 0);
      roundedRect(cr, 0, 0, 120, 44, 8);
      setColor(cr, palette::kBrandDeep, 0.25);
      cairo_fill(cr);
      break;
    case State::Disabled:
      setColor(cr, palette::kDisabled);
      cairo_fill(cr);
      break;
  }
  return c;
}

// Quiet buttons (Browse, Minimize, the message-box answers): white with a thin frame.
Canvas secondaryButton(State s) {
  Canvas c(100, 32);
  cairo_t* cr = c.cr();
  roundedRect(cr, 0.5, 0.5, 99, 31, 6);
  setColor(cr, s == State::Pushed ? rgb(0xE9EDF5) : s == State::Hot ? palette::kSky : palette::kWhite);
  cairo_fill_preserve(cr);
  setColor(cr, s == State::Normal ? palette::kBorder : palette::kBorderHot);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  return c;
}

// The window's minimise and close buttons over the coloured band and the carousel: a
// white sign on a round shade that reads on light and dark pictures alike.
Canvas windowButton(bool close, State s, bool onWhite) {
  Canvas c(28, 28);
  cairo_t* cr = c.cr();
  cairo_arc(cr, 14, 14, 13, 0, 2 * M_PI);
  Color sign = palette::kWhite;
  if (onWhite) {
    sign = s == State::Normal ? palette::kInkSoft : close && s != State::Normal ? palette::kWhite : palette::kInk;
    if (s == State::Normal) cairo_new_path(cr);
    else if (close) setColor(cr, palette::kDanger, s == State::Pushed ? 1.0 : 0.9);
    else setColor(cr, rgb(0xE5E9F0), s == State::Pushed ? 1.0 : 0.8);
  } else if (close && s != State::Normal) {
    setColor(cr, palette::kDanger, s == State::Pushed ? 1.0 : 0.92);
  } else {
    setColor(cr, rgb(0x0B1230), s == State::Normal ? 0.22 : s == State::Hot ? 0.36 : 0.48);
  }
  cairo_fill(cr);
  setColor(cr, sign);
  cairo_set_line_width(cr, 1.6);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  if (close) {
    cairo_move_to(cr, 10, 10);
    cairo_line_to(cr, 18, 18);
    cairo_move_to(cr, 18, 10);
    cairo_line_to(cr, 10, 18);
  } else {
    cairo_move_to(cr, 9.5, 14.5);
    cairo_line_to(cr, 18.5, 14.5);
  }
  cairo_stroke(cr);
  return c;
}

Canvas checkBox(bool on, State s) {
  Canvas c(16, 16);
  cairo_t* cr = c.cr();
  roundedRect(cr, 0.5, 0.5, 15, 15, 3.5);
  if (on) {
    setColor(cr, s == State::Disabled ? palette::kDisabled : s == State::Hot ? palette::kAccentHot : palette::kAccent);
    cairo_fill(cr);
    setColor(cr, palette::kWhite);
    strokeTick(cr, 4.2, 8.2, 6.9, 10.9, 11.8, 5.4, 1.8);
  } else {
    setColor(cr, palette::kWhite);
    cairo_fill_preserve(cr);
    setColor(cr, s == State::Hot ? palette::kAccent : palette::kBorderHot);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
  }
  return c;
}

// A field frame; the combo box adds its chevron in the last 30 pixels.
Canvas fieldFrame(State s, bool chevron) {
  Canvas c(120, 32);
  cairo_t* cr = c.cr();
  roundedRect(cr, 0.5, 0.5, 119, 31, 6);
  setColor(cr, palette::kWhite);
  cairo_fill_preserve(cr);
  setColor(cr, s == State::Normal ? palette::kBorder : s == State::Hot ? palette::kBorderHot : palette::kAccent);
  cairo_set_line_width(cr, s == State::Pushed ? 1.5 : 1);
  cairo_stroke(cr);
  if (chevron) {
    setColor(cr, s == State::Normal ? palette::kInkSoft : palette::kAccent);
    strokeTick(cr, 100, 13.5, 104.5, 18, 109, 13.5, 1.6);
  }
  return c;
}

Canvas progressBar(bool done) {
  Canvas c(60, 6);
  cairo_t* cr = c.cr();
  roundedRect(cr, 0, 0, 60, 6, 3);
  if (done) fillBrand(cr, 0, 0, 60, 0);
  else {
    setColor(cr, palette::kTrack);
    cairo_fill(cr);
  }
  return c;
}

// The carousel's dots: grey, darker when hovered, the brand colour when selected.
Canvas dot(State s, bool selected) {
  Canvas c(12, 12);
  cairo_t* cr = c.cr();
  if (selected) {
    cairo_arc(cr, 6, 6, 5, 0, 2 * M_PI);
    setColor(cr, palette::kAccent);
    cairo_fill(cr);
  } else {
    cairo_arc(cr, 6, 6, 4, 0, 2 * M_PI);
    setColor(cr, s == State::Hot ? palette::kBorderHot : rgb(0xC3CAD8));
    cairo_fill(cr);
  }
  return c;
}

// The message box: a white card with a 1-pixel frame and the brand gradient along its top.
Canvas messageCard() {
  Canvas c(500, 190);
  cairo_t* cr = c.cr();
  setColor(cr, palette::kWhite);
  cairo_paint(cr);
  cairo_rectangle(cr, 0, 0, 500, 4);
  fillBrand(cr, 0, 0, 500, 0);
  cairo_rectangle(cr, 0.5, 0.5, 499, 189);
  setColor(cr, rgb(0xC9D0DC));
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  return c;
}

// A round badge with "?" (a question) or "!" (a problem), drawn as shapes so that it does
// not depend on a font.
Canvas badge(int size, bool question) {
  Canvas c(size, size);
  cairo_t* cr = c.cr();
  const double s = size, mid = s / 2;
  cairo_arc(cr, mid, mid, s / 2 - 1, 0, 2 * M_PI);
  setColor(cr, question ? palette::kAccent : palette::kWarning);
  cairo_fill(cr);
  setColor(cr, palette::kWhite);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_width(cr, s * 0.1);
  if (question) {
    cairo_arc(cr, mid, s * 0.38, s * 0.13, M_PI * 1.05, M_PI * 2.35);
    cairo_curve_to(cr, mid + s * 0.02, s * 0.50, mid, s * 0.50, mid, s * 0.58);
    cairo_stroke(cr);
  } else {
    cairo_move_to(cr, mid, s * 0.25);
    cairo_line_to(cr, mid, s * 0.56);
    cairo_stroke(cr);
  }
  cairo_arc(cr, mid, s * 0.73, s * 0.062, 0, 2 * M_PI);
  cairo_fill(cr);
  return c;
}

// The scroll bar of the licence panel: an 8-pixel thumb with round ends, on the panel's
// colour (BMP has no transparency). The track is the panel itself.
Canvas scrollThumb() {
  Canvas c(8, 48);
  cairo_t* cr = c.cr();
  setColor(cr, palette::kPanel);
  cairo_paint(cr);
  roundedRect(cr, 1.5, 0, 5, 48, 2.5);
  setColor(cr, rgb(0xB7BFCE));
  cairo_fill(cr);
  return c;
}

}  // namespace

void addControlPictures(std::vector<Picture>& out) {
  for (State s : {State::Normal, State::Hot, State::Pushed, State::Disabled}) {
    out.push_back({std::string("skin/btn_primary_") + suffix(s) + ".png", [s] { return primaryButton(s); }});
  }
  for (State s : {State::Normal, State::Hot, State::Pushed}) {
    const std::string st = suffix(s);
    out.push_back({"skin/btn_secondary_" + st + ".png", [s] { return secondaryButton(s); }});
    out.push_back({"skin/btn_min_" + st + ".png", [s] { return windowButton(false, s, false); }});
    out.push_back({"skin/btn_close_" + st + ".png", [s] { return windowButton(true, s, false); }});
    out.push_back({"skin/btn_close_light_" + st + ".png", [s] { return windowButton(true, s, true); }});
    out.push_back({"skin/edit_" + std::string(s == State::Pushed ? "focused" : st) + ".png", [s] { return fieldFrame(s, false); }});
    out.push_back({"skin/combo_" + st + ".png", [s] { return fieldFrame(s, true); }});
  }
  out.push_back({"skin/dot_normal.png", [] { return dot(State::Normal, false); }});
  out.push_back({"skin/dot_hot.png", [] { return dot(State::Hot, false); }});
  out.push_back({"skin/dot_selected.png", [] { return dot(State::Normal, true); }});
  out.push_back({"skin/check_off.png", [] { return checkBox(false, State::Normal); }});
  out.push_back({"skin/check_off_hot.png", [] { return checkBox(false, State::Hot); }});
  out.push_back({"skin/check_on.png", [] { return checkBox(true, State::Normal); }});
  out.push_back({"skin/check_on_hot.png", [] { return checkBox(true, State::Hot); }});
  out.push_back({"skin/check_on_disabled.png", [] { return checkBox(true, State::Disabled); }});
  out.push_back({"skin/progress_bg.png", [] { return progressBar(false); }});
  out.push_back({"skin/progress_fg.png", [] { return progressBar(true); }});
  out.push_back({"skin/bg_message.png", messageCard});
  out.push_back({"skin/message_help.png", [] { return badge(40, true); }});
  out.push_back({"skin/message_exclamation.png", [] { return badge(40, false); }});
  out.push_back({"skin/icon_warning.png", [] { return badge(18, false); }});
  out.push_back({"skin/scrollbar.bmp", scrollThumb});
}

}  // namespace skinart
