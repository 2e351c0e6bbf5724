/*
 * Holds the state shared by the controls of a layout and turns changes into work for the manager.
 * Changes of look invalidate the control's rectangle, while changes of size or visibility ask for
 * a new layout; before attach() sets the manager, both do nothing. Attributes mostly write the
 * fields directly, which suits a layout still being built, and paint() later reads those fields in
 * a fixed order with hooks for derived classes.
 */
#include "skinkit/control.h"

#include "skinkit/container.h"
#include "skinkit/image_painter.h"
#include "skinkit/paint_manager.h"

namespace skinkit {

Control::Control(std::string className) : className_(std::move(className)) {}

Control::~Control() {
  // The derived parts are already destroyed here, so virtual calls on this pointer reach Control's
  // own versions.
  if (manager_) manager_->controlRemoved(this);
}

bool Control::isA(std::string_view className) const { return equalsIgnoreCase(className, "Control"); }

void Control::setText(std::string text) {
  if (text == text_) return;
  text_ = std::move(text);
  invalidate();
}

void Control::setVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  // Layouts skip hidden children, so the siblings may have to move, not just this rectangle be
  // redrawn.
  needRelayout();
}

bool Control::isShownInTree() const {
  for (const Control* c = this; c; c = c->parent_) {
    if (!c->visible_) return false;
  }
  return true;
}

bool Control::isTabStop() const {
  return takesKeyboardFocus() && enabled_ && !pos_.empty() && isShownInTree();
}

void Control::setEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  if (!enabled_) {
    // A disabled control drops its mouse states but keeps focused_; isTabStop() then answers
    // false.
    hot_ = false;
    pushed_ = false;
  }
  invalidate();
}

void Control::setFloat(bool value) {
  float_ = value;
  needRelayout();
}

void Control::setFixedWidth(int width) {
  // Negative widths are ignored, while 0 is valid and returns the control to sharing free space.
  if (width < 0 || width == fixedWidth_) return;
  fixedWidth_ = width;
  needRelayout();
}

void Control::setFixedHeight(int height) {
  if (height < 0 || height == fixedHeight_) return;
  fixedHeight_ = height;
  needRelayout();
}

// In a window 400 wide, a control from 10 to 110 moves to 290 to 390; left and right swap roles so
// the width stays positive.
void Control::mirrorPos(int width) { pos_ = {width - pos_.right, pos_.top, width - pos_.left, pos_.bottom}; }

void Control::setPos(Rect rect) {
  if (rect == pos_) return;
  // Called on both sides of the change, since the old place must be redrawn as well as the new
  // one.
  invalidate();
  pos_ = rect;
  invalidate();
}

Size Control::estimateSize(Size) const { return {fixedWidth_, fixedHeight_}; }

void Control::setBkColor(Argb color) {
  bkColor_ = color;
  invalidate();
}

void Control::setBkImage(std::string image) {
  if (image == bkImage_) return;
  bkImage_ = std::move(image);
  invalidate();
}

void Control::attach(PaintManager* manager, Container* parent) {
  manager_ = manager;
  parent_ = parent;
}

// Case counts here, unlike in attribute names, and an empty name matches a control without one.
Control* Control::findByName(std::string_view name) { return name == name_ ? this : nullptr; }

Control* Control::findAt(Point p) { return visible_ && pos_.contains(p) ? this : nullptr; }

void Control::setAttribute(std::string_view name, std::string_view value) {
  auto is = [name](std::string_view n) { return equalsIgnoreCase(name, n); };
  if (is("name")) {
    name_ = std::string(value);
  } else if (is("text")) {
    setText(std::string(value));
  } else if (is("tooltip")) {
    toolTip_ = std::string(value);
  } else if (is("pos")) {
    Rect r = parseRect(value);
    // The rectangle's corner becomes the floating offset and its extent the fixed size: left 10
    // and right 110 give width 100. A right edge before the left gives 0.
    fixedXY_ = {r.left, r.top};
    fixedWidth_ = std::max(0, r.right - r.left);
    fixedHeight_ = std::max(0, r.bottom - r.top);
  } else if (is("float")) {
    float_ = parseBool(value);
  } else if (is("width")) {
    fixedWidth_ = std::max(0, parseInt(value));
  } else if (is("height")) {
    fixedHeight_ = std::max(0, parseInt(value));
  } else if (is("minwidth")) {
    minSize_.cx = parseInt(value);
  } else if (is("minheight")) {
    minSize_.cy = parseInt(value);
  } else if (is("maxwidth")) {
    maxSize_.cx = parseInt(value, 9999);
  } else if (is("maxheight")) {
    maxSize_.cy = parseInt(value, 9999);
  } else if (is("padding")) {
    padding_ = parseRect(value);
  } else if (is("visible")) {
    visible_ = parseBool(value);
  } else if (is("enabled")) {
    enabled_ = parseBool(value);
  } else if (is("bkcolor")) {
    // A colour that cannot be read becomes 0, fully transparent, and paintBkColor skips it.
    bkColor_ = parseColor(value).value_or(0);
  } else if (is("bkimage")) {
    bkImage_ = std::string(value);
  } else if (is("bordercolor")) {
    borderColor_ = parseColor(value).value_or(0);
  } else if (is("bordersize")) {
    borderSize_ = parseInt(value);
  } else if (is("borderround")) {
    borderRound_ = parseSize(value);
  } else if (is("textcolor")) {
    // Stays unset when unreadable, which keeps "no colour given" apart from a transparent one.
    textColor_ = parseColor(value);
  } else if (is("disabledtextcolor")) {
    disabledTextColor_ = parseColor(value);
  } else if (is("taborder")) {
    tabOrder_ = parseInt(value);
  } else if (is("font")) {
    font_ = parseInt(value, -1);
  }
}

void Control::applyAttributeList(std::string_view list) {
  for (const auto& [name, value] : parseAttributeList(list)) setAttribute(name, value);
}

void Control::paint(PaintContext& ctx) {
  if (!visible_ || pos_.empty()) return;
  CanvasState state(ctx.canvas);
  ctx.canvas.clip(pos_);
  // Painted from back to front: the text covers the state picture, and the border is drawn over
  // everything else.
  paintBkColor(ctx);
  paintBkImage(ctx);
  paintStatusImage(ctx);
  paintText(ctx);
  paintBorder(ctx);
}

// Under a high-contrast theme a container's colour or picture is decoration behind texts, and
// gives way to the theme's background; a leaf's picture (a logo, an icon) stays.
void Control::paintBkColor(PaintContext& ctx) {
  // The top byte is alpha, so a fully transparent colour is not drawn.
  if (!(bkColor_ >> 24) || (ctx.manager.contrastColors() && dynamic_cast<Container*>(this))) return;
  ctx.canvas.fillRect(pos_, bkColor_);
}

void Control::paintBkImage(PaintContext& ctx) {
  if (bkImage_.empty() || (ctx.manager.contrastColors() && dynamic_cast<Container*>(this))) return;
  drawImage(ctx, bkImage_);
}

void Control::paintBorder(PaintContext& ctx) {
  if (borderSize_ <= 0 || !(borderColor_ >> 24)) return;
  ctx.canvas.strokeRect(pos_, borderColor_, borderSize_);
}

// An empty `area` means the whole control. The answer lets a caller draw something else instead,
// as the scroll bar's thumb does.
bool Control::drawImage(PaintContext& ctx, std::string_view imageAttribute, Rect area) {
  if (imageAttribute.empty()) return false;
  ImageSpec placement = parseImageSpec(imageAttribute);
  const Bitmap* picture = ctx.manager.image(placement.file, placement.mask);
  if (!picture) return false;
  paintImage(ctx.canvas, *picture, placement, area.empty() ? pos_ : area);
  return true;
}

void Control::invalidate() {
  // Checks the control's own flag only, not its ancestors'.
  if (manager_ && visible_) manager_->invalidate(pos_);
}

void Control::needRelayout() {
  if (manager_) manager_->needRelayout();
}

void Control::setHot(bool hot) {
  // Setting the same state again costs no repaint.
  if (hot == hot_) return;
  hot_ = hot;
  invalidate();
}

void Control::setPushed(bool pushed) {
  if (pushed == pushed_) return;
  pushed_ = pushed;
  invalidate();
}

void Control::setFocused(bool focused) {
  if (focused == focused_) return;
  focused_ = focused;
  invalidate();
}

void Control::activate(Point) {}

}  // namespace skinkit
