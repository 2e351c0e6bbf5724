// Styled text laid out inside a box (Pango on Linux, DirectWrite on Windows): the runs of the
// skin's markup (or one plain run) with the fonts of a FontTable, drawn on a canvas,
// measured, and hit-tested for links.
// Window thread (or any one thread at a time).
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "skinkit/canvas.h"
#include "skinkit/font_table.h"
#include "skinkit/geometry.h"
#include "skinkit/rich_text.h"
#include "skinkit/text_style.h"

namespace skinkit {

struct TextLook {
  int font = -1;          // the control's font id
  Argb color = 0xFF000000;
  Argb linkColor = 0xFF0000FF;
  unsigned style = kSingleLine | kAlignVCenter;
  // A right-to-left window: every paragraph runs right to left and `style`'s side is kept as
  // given (already mirrored), whatever script the text is in.
  bool rightToLeft = false;
};

class TextLayout {
 public:
  TextLayout(const RichText& text, const FontTable& fonts, const TextLook& look, Rect box);
  ~TextLayout();
  TextLayout(const TextLayout&) = delete;
  TextLayout& operator=(const TextLayout&) = delete;

  // The platform's layout; its canvas draws it.
  struct Native;
  const Native& native() const { return *native_; }
  void draw(Canvas& canvas) const;
  // Size of the laid-out text in pixels.
  Size size() const;
  // Where its glyphs are drawn (empty: nothing is), in the units of the box; may reach past the
  // box, where drawing cuts it off.
  Rect inkBounds() const;
  // The link under p, or -1.
  int linkAt(Point p) const;
  // Characters no installed font could show.
  int missingGlyphs() const;

 private:
  Point origin() const;

  const RichText& text_;
  Rect box_;
  unsigned style_;
  std::unique_ptr<Native> native_;
  std::vector<std::pair<int, int>> linkRanges_;  // byte range of each link's text
};

}  // namespace skinkit
