/*
 * Two text controls build on the label: a one-line field and a scrolled, word-wrapped text. The
 * field asks the manager for native input when activated, and the typed result comes back through
 * commitText, which stores it and reports a change. The wrapped text measures its content while
 * painting, and the wheel uses that height to limit scrolling, so it cannot scroll before the
 * first paint.
 */
#include "skinkit/controls/edit.h"

#include <algorithm>

#include "skinkit/paint_manager.h"
#include "skinkit/text_layout.h"

namespace skinkit {

namespace {

// Distance scrolled for one unit of wheel delta, in the units of the layout.
constexpr int kWheelStep = 30;

std::string bullets(std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out += "\xE2\x80\xA2";
  return out;
}

}  // namespace

Edit::Edit() : Label("Edit") { textPadding_ = {4, 0, 4, 0}; }

bool Edit::isA(std::string_view className) const {
  return equalsIgnoreCase(className, "Edit") || Label::isA(className);
}

void Edit::commitText(std::string text) {
  // The limit is applied in bytes, four for each allowed character, as a UTF-8 character takes at
  // most four: 255 lets 1020 bytes through. Zero or a negative maxChars_ turns it off.
  if (maxChars_ > 0 && static_cast<int>(text.size()) > maxChars_ * 4) text.resize(static_cast<std::size_t>(maxChars_) * 4);
  // The comparison follows the cut, so input that differs only beyond the limit is not reported as
  // a change.
  if (text == text_) return;
  setText(std::move(text));
  if (manager_) manager_->sendNotify(Notification{notify::kTextChanged, this, -1, -1, {}});
}

void Edit::activate(Point) {
  if (enabled_ && !readOnly_ && manager_) manager_->requestNativeInput(this);
}

bool Edit::keyPressed(Key key) {
  // Space is left unhandled, unlike in the buttons and the combo. Return is reported as handled
  // even if the field is read-only and nothing opens.
  if (key != Key::Return) return false;
  activate(pos_.center());
  return true;
}

void Edit::setAttribute(std::string_view name, std::string_view value) {
  auto is = [name](std::string_view n) { return equalsIgnoreCase(name, n); };
  if (is("readonly")) readOnly_ = parseBool(value);
  else if (is("password")) password_ = parseBool(value);
  else if (is("maxchar")) maxChars_ = parseInt(value, 255);
  else if (is("normalimage")) normalImage_ = value;
  else if (is("hotimage")) hotImage_ = value;
  else if (is("focusedimage")) focusedImage_ = value;
  else if (is("disabledimage")) disabledImage_ = value;
  else Label::setAttribute(name, value);
}

void Edit::paintStatusImage(PaintContext& ctx) {
  const std::string* image = &normalImage_;
  // Focus comes before hover here, so a focused field keeps its picture while the pointer is over
  // it; Button ranks them the other way round.
  if (!enabled_ && !disabledImage_.empty()) image = &disabledImage_;
  else if (focused_ && !focusedImage_.empty()) image = &focusedImage_;
  else if (hot_ && !hotImage_.empty()) image = &hotImage_;
  if (!drawImage(ctx, *image) && image != &normalImage_) drawImage(ctx, normalImage_);
}

void Edit::paintText(PaintContext& ctx) {
  if (text_.empty()) return;
  // The runs are built afresh from the raw text, not taken from richText(), so "showhtml" does not
  // affect what the field paints.
  RichText shown = plainRun(password_ ? bullets(text_.size()) : text_);
  TextLook look{font_, currentTextColor(), 0, kSingleLine | kAlignVCenter | kEndEllipsis};
  if (const ContrastColors* scheme = ctx.manager.contrastColors()) {
    look = legibleLook(ctx.canvas, scheme, look, pos_, TextRole::Plain, enabled_);
    paintOutline(ctx.canvas, pos_, look.color);
  }
  ctx.canvas.drawText(TextLayout(shown, ctx.manager.fonts(), look, pos_.deflate(textPadding_)));
}

RichEdit::RichEdit() : Label("RichEdit") { textStyle_ = kWordBreak; }

bool RichEdit::isA(std::string_view className) const {
  return equalsIgnoreCase(className, "RichEdit") || Label::isA(className);
}

void RichEdit::setText(std::string text) {
  // New text starts at its top; an old offset could lie beyond the end of a shorter text.
  scrollPos_ = 0;
  Label::setText(std::move(text));
}

void RichEdit::setAttribute(std::string_view name, std::string_view value) {
  // "inset" sets the same padding that Label reads from "textpadding", so the later of the two
  // wins.
  if (equalsIgnoreCase(name, "inset")) textPadding_ = parseRect(value);
  else Label::setAttribute(name, value);
}

bool RichEdit::wheel(int delta) {
  // With content 500 high in a box of 200 the range is 300, and a delta of -2 from the top scrolls
  // to 60. When everything fits, the wheel is left unhandled.
  const int range = std::max(0, contentHeight_ - pos_.deflate(textPadding_).height());
  if (range == 0) return false;
  scrollPos_ = std::clamp(scrollPos_ - delta * kWheelStep, 0, range);
  invalidate();
  return true;
}

void RichEdit::paintText(PaintContext& ctx) {
  Rect box = pos_.deflate(textPadding_);
  if (text_.empty() || box.empty()) return;
  TextLook look{font_, currentTextColor(), ctx.manager.defaultLinkColor(), kWordBreak};
  const ContrastColors* scheme = ctx.manager.contrastColors();
  look = legibleLook(ctx.canvas, scheme, look, pos_, TextRole::Plain, enabled_);
  // The box is moved up by the scroll offset, and its very large height keeps the visible height
  // from limiting the layout.
  Rect laidOut{box.left, box.top - scrollPos_, box.right, box.top - scrollPos_ + 1000000};
  TextLayout layout(scheme ? withoutOwnColors(richText()) : richText(), ctx.manager.fonts(), look, laidOut);
  contentHeight_ = layout.size().cy;
  {
    CanvasState state(ctx.canvas);
    // Lines scrolled out of view would otherwise be drawn over the padding and beyond. The block
    // ends before the thumb, which is placed from the control's right edge and may lie in the
    // padding.
    ctx.canvas.clip(box);
    ctx.canvas.drawText(layout);
  }
  if (contentHeight_ > box.height()) {
    // The thumb's share of the box is the box's share of the content, but at least 16. For a box
    // of 200 and content of 500 it is 80, leaving 120 to travel; at offset 150 of 300 it sits 60
    // down. The enclosing test keeps the divisor above zero.
    const int thumb = std::max(16, box.height() * box.height() / contentHeight_);
    const int top = box.top + (box.height() - thumb) * scrollPos_ / (contentHeight_ - box.height());
    ctx.canvas.fillRect({pos_.right - 6, top, pos_.right - 2, top + thumb}, 0x80808080);
  }
}

}  // namespace skinkit
