/*
 * Text drawing, text measuring, links and push buttons share one base here. The text is turned
 * into runs on first use and kept until the text or its markup mode changes; measuring, painting
 * and link lookup all work from those runs. Alignment and padding are stored as set and mirrored
 * only when read for a right-to-left window. Activation reports a link for labels and a click for
 * buttons, both through the manager, so a control without one stays silent.
 */
#include "skinkit/controls/label.h"

#include "skinkit/paint_manager.h"
#include "skinkit/text_layout.h"

namespace skinkit {
namespace {

// "align" and "valign" replace only their own axis of the style.
unsigned applyAlign(unsigned style, std::string_view value) {
  // Left and top have no flag of their own: they are the absence of the other bits on that axis.
  // "left" on a right-aligned, vertically centred style therefore leaves just kAlignVCenter. An
  // unknown value changes nothing.
  constexpr unsigned kHorizontal = kAlignCenter | kAlignRight;
  constexpr unsigned kVertical = kAlignVCenter | kAlignBottom;
  if (equalsIgnoreCase(value, "left")) return style & ~kHorizontal;
  if (equalsIgnoreCase(value, "center")) return (style & ~kHorizontal) | kAlignCenter;
  if (equalsIgnoreCase(value, "right")) return (style & ~kHorizontal) | kAlignRight;
  if (equalsIgnoreCase(value, "top")) return style & ~kVertical;
  if (equalsIgnoreCase(value, "vcenter")) return (style & ~kVertical) | kAlignVCenter;
  if (equalsIgnoreCase(value, "bottom")) return (style & ~kVertical) | kAlignBottom;
  return style;
}

unsigned setFlag(unsigned style, unsigned flag, bool on) { return on ? style | flag : style & ~flag; }

}  // namespace

Label::Label(std::string className) : Control(std::move(className)), textStyle_(kSingleLine | kAlignVCenter) {}

bool Label::isA(std::string_view className) const {
  return equalsIgnoreCase(className, "Label") || Control::isA(className);
}

const RichText& Label::richText() const {
  // Whatever changes text_ or showHtml_ must reset rich_, or the old runs stay on screen. The
  // returned reference holds only until the next such reset.
  if (!rich_) rich_ = showHtml_ ? parseMarkup(text_) : plainRun(text_);
  return *rich_;
}

void Label::setText(std::string text) {
  rich_.reset();
  Control::setText(std::move(text));
}

void Label::setAttribute(std::string_view name, std::string_view value) {
  auto is = [name](std::string_view n) { return equalsIgnoreCase(name, n); };
  // The value decides which axis changes, so both names accept all six words.
  if (is("align") || is("valign")) {
    textStyle_ = applyAlign(textStyle_, value);
  } else if (is("endellipsis")) {
    textStyle_ = setFlag(textStyle_, kEndEllipsis, parseBool(value));
  } else if (is("wordbreak") || is("multiline")) {
    // The two flags move in opposite directions: turning wrapping on clears kSingleLine, and
    // turning it off sets it again. "singleline" below changes only its own flag.
    textStyle_ = setFlag(setFlag(textStyle_, kWordBreak, parseBool(value)), kSingleLine, !parseBool(value));
  } else if (is("singleline")) {
    textStyle_ = setFlag(textStyle_, kSingleLine, parseBool(value));
  } else if (is("textpadding")) {
    textPadding_ = parseRect(value);
  } else if (is("showhtml")) {
    showHtml_ = parseBool(value);
    // The cached runs were built under the previous mode, so they are dropped even though the text
    // is the same.
    rich_.reset();
  } else if (is("autocalcwidth")) {
    autoCalcWidth_ = parseBool(value);
  } else {
    Control::setAttribute(name, value);
  }
}

Size Label::estimateSize(Size available) const {
  Size size = Control::estimateSize(available);
  if (autoCalcWidth_ && manager_) {
    // Nothing is drawn from this layout, so the colours are zero. Only the width is replaced: text
    // 60 wide with a padding of 4 on both sides gives 68, while the height stays as Control
    // estimated it.
    TextLayout layout(richText(), manager_->fonts(), TextLook{font_, 0, 0, textStyle_}, {});
    size.cx = layout.size().cx + textPadding_.left + textPadding_.right;
  }
  return size;
}

Argb Label::currentTextColor() const {
  // The fixed grey serves only a label that has neither a disabled colour nor a manager to ask for
  // the default.
  if (!enabled_) return disabledTextColor_.value_or(manager_ ? manager_->defaultDisabledColor() : 0xFFA7A6AA);
  return textColor_.value_or(0xFF000000);
}

unsigned Label::shownTextStyle() const {
  // The mirrored style is computed on each call and not written back; storing it would flip the
  // alignment again at the next paint.
  return manager_ && manager_->mirrored() ? mirroredAlign(textStyle_) : textStyle_;
}

Rect Label::textBox() const {
  Rect padding = textPadding_;
  // Padding belongs to the start and end of the line, so left 4 and right 20 become left 20 and
  // right 4 when mirrored.
  if (manager_ && manager_->mirrored()) std::swap(padding.left, padding.right);
  return pos_.deflate(padding);
}

void Label::paintText(PaintContext& ctx) {
  if (text_.empty()) return;
  TextLook look{font_, currentTextColor(), ctx.manager.defaultLinkColor(), shownTextStyle(), ctx.manager.mirrored()};
  const ContrastColors* scheme = ctx.manager.contrastColors();
  if (!scheme) {
    ctx.canvas.drawText(TextLayout(richText(), ctx.manager.fonts(), look, textBox()));
    return;
  }
  // A button's face is its plate, outlined since its picture is under it.
  const bool button = textRole() == TextRole::Button;
  look = legibleLook(ctx.canvas, scheme, look, button ? pos_ : textBox(), textRole(), enabled_);
  // The runs lose their own colours here because the look was chosen for contrast with the plate,
  // and a colour from the markup would override it.
  ctx.canvas.drawText(TextLayout(withoutOwnColors(richText()), ctx.manager.fonts(), look, textBox()));
  if (button) paintOutline(ctx.canvas, pos_, look.color);
}

int Label::linkAt(Point p) const {
  if (!showHtml_ || !manager_ || richText().links.empty()) return -1;
  // Font, style, mirroring and box must match those in paintText; otherwise a click would be
  // tested against lines placed differently from the ones shown.
  TextLayout layout(richText(), manager_->fonts(), TextLook{font_, 0, 0, shownTextStyle(), manager_->mirrored()}, textBox());
  return layout.linkAt(p);
}

// A point away from any link gives -1, which openLink refuses, so such a click does nothing.
void Label::activate(Point at) { openLink(linkAt(at)); }

bool Label::openLink(int index) {
  const auto& links = richText().links;
  // The negative test has to come before the cast, which would turn -1 into a huge index. A
  // disabled label reports no links.
  if (index < 0 || static_cast<std::size_t>(index) >= links.size() || !enabled_ || !manager_) return false;
  manager_->sendNotify(Notification{notify::kLink, this, index, -1, links[static_cast<std::size_t>(index)]});
  return true;
}

Text::Text() : Label("Text") { textStyle_ = kWordBreak; }

bool Text::isA(std::string_view className) const {
  return equalsIgnoreCase(className, "Text") || Label::isA(className);
}

// Without a link, or when disabled, the key is returned as unhandled.
bool Text::keyPressed(Key key) { return (key == Key::Return || key == Key::Space) && openLink(0); }

Button::Button(std::string className) : Label(std::move(className)) {
  textStyle_ = kSingleLine | kAlignCenter | kAlignVCenter;
}

bool Button::isA(std::string_view className) const {
  return equalsIgnoreCase(className, "Button") || Label::isA(className);
}

void Button::setAttribute(std::string_view name, std::string_view value) {
  auto is = [name](std::string_view n) { return equalsIgnoreCase(name, n); };
  if (is("normalimage")) normalImage_ = value;
  else if (is("hotimage")) hotImage_ = value;
  else if (is("pushedimage")) pushedImage_ = value;
  else if (is("focusedimage")) focusedImage_ = value;
  else if (is("disabledimage")) disabledImage_ = value;
  else if (is("foreimage")) foreImage_ = value;
  else if (is("hottextcolor")) hotTextColor_ = parseColor(value);
  else if (is("pushedtextcolor")) pushedTextColor_ = parseColor(value);
  else if (is("focusedtextcolor")) focusedTextColor_ = parseColor(value);
  else Label::setAttribute(name, value);
}

bool Button::keyPressed(Key key) {
  // Both keys count as handled even when the button is disabled and activate sends nothing.
  if (key != Key::Return && key != Key::Space) return false;
  activate(pos_.center());
  return true;
}

// This replaces the label's link handling, so a link inside a button's text is not opened by a
// click; the button reports the click itself.
void Button::activate(Point) {
  if (enabled_ && manager_) manager_->sendNotify(Notification{notify::kClick, this, -1, -1, {}});
}

void Button::paintStatusImage(PaintContext& ctx) {
  const std::string* image = &normalImage_;
  // The first state that both applies and has a picture wins, in the order pushed, hot, focused. A
  // pushed button without a pushed picture can thus show the hot one.
  if (!enabled_ && !disabledImage_.empty()) image = &disabledImage_;
  else if (enabled_ && pushed_ && !pushedImage_.empty()) image = &pushedImage_;
  else if (enabled_ && hot_ && !hotImage_.empty()) image = &hotImage_;
  else if (enabled_ && focused_ && !focusedImage_.empty()) image = &focusedImage_;
  if (!drawImage(ctx, *image) && image != &normalImage_) drawImage(ctx, normalImage_);
  // Drawn last, so it lies over the picture of whichever state was chosen.
  drawImage(ctx, foreImage_);
}

Argb Button::currentTextColor() const {
  // Each state counts only if its colour was set; otherwise the next is tried, ending with the
  // label's normal or disabled colour.
  if (enabled_ && pushed_ && pushedTextColor_) return *pushedTextColor_;
  if (enabled_ && hot_ && hotTextColor_) return *hotTextColor_;
  if (enabled_ && focused_ && focusedTextColor_) return *focusedTextColor_;
  return Label::currentTextColor();
}

}  // namespace skinkit
