/*
 * Arranges, paints and hit-tests the children a container owns. A rectangle comes in through
 * setPos, loses the inset and goes to the virtual layoutChildren, whose calls to the children's
 * setPos carry the layout down the tree. The vertical layout also derives scrollRange_ there, and
 * setScrollPos, wheel and paintScrollBar rely on it, so scrolling has no effect before a first
 * layout. Changes to the child list ask the manager for a new layout, which takes an attached
 * container.
 */
#include "skinkit/container.h"

#include <algorithm>

#include "skinkit/notification.h"
#include "skinkit/paint_manager.h"

namespace skinkit {
namespace {

constexpr int kWheelStep = 30;

// Lays children in a line (top to bottom, or left to right): fixed sizes first, the rest
// share what is left, the last sharer takes the rounding. Answers the length used.
int layoutLine(std::vector<std::unique_ptr<Control>>& children, Rect area, int childPadding, bool vertical,
               int scroll) {
  auto along = [vertical](Size s) { return vertical ? s.cy : s.cx; };
  auto across = [vertical](Size s) { return vertical ? s.cx : s.cy; };
  auto before = [vertical](const Rect& p) { return vertical ? p.top : p.left; };
  auto after = [vertical](const Rect& p) { return vertical ? p.bottom : p.right; };
  auto sideA = [vertical](const Rect& p) { return vertical ? p.left : p.top; };
  auto sideB = [vertical](const Rect& p) { return vertical ? p.right : p.bottom; };
  const Size available{area.width(), area.height()};
  const int length = along(available);

  // This pass only measures: padding counts for sharers too, and a gap is added between shown
  // children, not after the last.
  int adjustables = 0, fixed = 0, shown = 0;
  for (auto& child : children) {
    if (!child->isVisible() || child->isFloat()) continue;
    int size = along(child->estimateSize(available));
    if (size == 0) {
      ++adjustables;
    } else {
      fixed += std::clamp(size, along(child->minSize()), along(child->maxSize()));
    }
    fixed += before(child->padding()) + after(child->padding());
    ++shown;
  }
  if (shown > 1) fixed += (shown - 1) * childPadding;
  // With 100 units free and three sharers, share is 33 and the last one gets the remaining 34.
  const int share = adjustables ? std::max(0, (length - fixed) / adjustables) : 0;
  int remainingShare = adjustables ? std::max(0, length - fixed) : 0;

  // Scrolling only shifts the starting point, so the length answered is the same at any scroll
  // position.
  int cursor = (vertical ? area.top : area.left) - scroll;
  const int start = cursor;
  int seenAdjustables = 0;
  for (auto& child : children) {
    if (!child->isVisible() || child->isFloat()) continue;
    const Rect& pad = child->padding();
    Size estimate = child->estimateSize(available);
    int size = along(estimate);
    if (size == 0) {
      ++seenAdjustables;
      size = seenAdjustables == adjustables ? remainingShare : share;
      // The share is taken off before the limits apply, so a sharer held to its minimum does not
      // shrink the others. With length 100 and two sharers, one of minimum 80, the sizes are 80
      // and 50 and the line runs to 130.
      remainingShare -= size;
    }
    // std::clamp needs its low bound not above its high one, so a maximum below the minimum gives
    // way to the minimum.
    size = std::clamp(size, along(child->minSize()), std::max(along(child->minSize()), along(child->maxSize())));
    int breadth = across(estimate);
    const int room = across(available) - sideA(pad) - sideB(pad);
    // An estimate of 0 across the line means filling the area's breadth less the child's padding.
    if (breadth == 0) breadth = room;
    breadth = std::clamp(breadth, across(child->minSize()), std::max(across(child->minSize()), across(child->maxSize())));
    cursor += before(pad);
    const int side = (vertical ? area.left : area.top) + sideA(pad);
    child->setPos(vertical ? Rect{side, cursor, side + breadth, cursor + size}
                           : Rect{cursor, side, cursor + size, side + breadth});
    cursor += size + after(pad) + childPadding;
  }
  // Takes back the gap added after the last child, which would otherwise count as content to
  // scroll.
  if (shown > 0) cursor -= childPadding;
  return cursor - start;
}

}  // namespace

Container::Container(std::string className) : Control(std::move(className)) {}

// The children go while this container's members are still alive; each attached one reports itself
// to the manager from ~Control.
Container::~Container() { children_.clear(); }

bool Container::isA(std::string_view className) const {
  return equalsIgnoreCase(className, "Container") || equalsIgnoreCase(className, className_) ||
         Control::isA(className);
}

Control* Container::childAt(int index) const {
  return index >= 0 && index < count() ? children_[static_cast<std::size_t>(index)].get() : nullptr;
}

int Container::indexOf(const Control* child) const {
  for (int i = 0; i < count(); ++i) {
    if (children_[static_cast<std::size_t>(i)].get() == child) return i;
  }
  return -1;
}

Control* Container::add(std::unique_ptr<Control> child) { return addAt(std::move(child), count()); }

// The container takes ownership and answers a plain pointer for the caller's use, or nullptr when
// given no child. An index out of range is moved to the nearest end.
Control* Container::addAt(std::unique_ptr<Control> child, int index) {
  if (!child) return nullptr;
  index = std::clamp(index, 0, count());
  Control* raw = child.get();
  children_.insert(children_.begin() + index, std::move(child));
  // Without a manager the child's parent stays unset too; attach() fills in both later for the
  // whole subtree.
  if (manager_) raw->attach(manager_, this);
  needRelayout();
  return raw;
}

// Ownership passes to the caller, so ignoring the result destroys the control. A control that is
// not a direct child gives nullptr and changes nothing.
std::unique_ptr<Control> Container::remove(Control* child) {
  int index = indexOf(child);
  if (index < 0) return nullptr;
  std::unique_ptr<Control> taken = std::move(children_[static_cast<std::size_t>(index)]);
  children_.erase(children_.begin() + index);
  if (manager_) manager_->controlRemoved(taken.get());
  needRelayout();
  return taken;
}

void Container::removeAll() {
  children_.clear();
  needRelayout();
}

// Lays the children out at once instead of asking the manager, against the range found by the last
// layout.
void Container::setScrollPos(int pos) {
  pos = std::clamp(pos, 0, scrollRange_);
  if (pos == scrollPos_) return;
  scrollPos_ = pos;
  layoutChildren(pos_.deflate(inset_));
  invalidate();
}

void Container::mirrorPos(int width) {
  Control::mirrorPos(width);
  // Children's places are in window coordinates, so they reflect across the same window width, not
  // the container's.
  for (int i = 0; i < count(); ++i) childAt(i)->mirrorPos(width);
}

void Container::setPos(Rect rect) {
  Control::setPos(rect);
  // Runs even when the rectangle is unchanged, where Control::setPos returns early, because the
  // children's sizes or visibility may have changed.
  layoutChildren(rect.deflate(inset_));
}

void Container::layoutChildren(Rect area) {
  for (auto& child : children_) {
    // A hidden child keeps its old rectangle until it is shown and laid out again.
    if (!child->isVisible()) continue;
    if (child->isFloat()) placeFloat(child.get());
    else child->setPos(area.deflate(child->padding()));
  }
}

// The offset counts from the container's own corner, so neither inset nor scrolling moves a
// floating child. With the container's left at 20, x 5 and width 30, it spans 25 to 55.
void Container::placeFloat(Control* child) {
  Point xy = child->fixedXY();
  Size size = child->estimateSize({pos_.width(), pos_.height()});
  int left = pos_.left + xy.x, top = pos_.top + xy.y;
  child->setPos({left, top, left + size.cx, top + size.cy});
}

void Container::attach(PaintManager* manager, Container* parent) {
  Control::attach(manager, parent);
  for (auto& child : children_) child->attach(manager, this);
}

// Searches depth first, itself before its children, so the first of several controls with one name
// wins.
Control* Container::findByName(std::string_view name) {
  if (Control* self = Control::findByName(name)) return self;
  for (auto& child : children_) {
    if (Control* found = child->findByName(name)) return found;
  }
  return nullptr;
}

Control* Container::findAt(Point p) {
  if (!visible_ || !pos_.contains(p)) return nullptr;
  // Goes backwards because later children are painted over earlier ones, and the topmost should
  // answer.
  for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
    if (Control* found = (*it)->findAt(p)) return found;
  }
  return this;
}

void Container::setAttribute(std::string_view name, std::string_view value) {
  auto is = [name](std::string_view n) { return equalsIgnoreCase(name, n); };
  if (is("inset")) {
    inset_ = parseRect(value);
  } else if (is("childpadding")) {
    childPadding_ = parseInt(value);
  } else if (is("vscrollbar")) {
    vscroll_ = parseBool(value);
  } else if (is("vscrollbarstyle")) {
    scrollBarStyle_ = std::string(value);
  } else {
    Control::setAttribute(name, value);
  }
}

void Container::paint(PaintContext& ctx) {
  if (!visible_ || pos_.empty()) return;
  Control::paint(ctx);
  // Control::paint has already restored its own clip, so the children need a new one to stay
  // inside the container.
  CanvasState state(ctx.canvas);
  ctx.canvas.clip(pos_);
  for (auto& child : children_) {
    if (child->isVisible() && (child->isFloat() || !child->pos().intersect(pos_).empty())) child->paint(ctx);
  }
  // Comes last so that the bar lies over the children, which get no narrower area because of it.
  paintScrollBar(ctx);
}

void Container::paintScrollBar(PaintContext& ctx) {
  if (!vscroll_ || scrollRange_ <= 0) return;
  std::string style = scrollBarStyle_;
  // The loop below keeps the last value it meets for a key, so the container's own style follows
  // the shared defaults to override them.
  if (const std::string* shared = ctx.manager.defaultAttributes("VScrollBar")) style = *shared + " " + style;
  int width = 8;
  std::string thumb, track;
  for (const auto& [key, value] : parseAttributeList(style)) {
    if (equalsIgnoreCase(key, "width")) width = std::max(1, parseInt(value, 8));
    else if (equalsIgnoreCase(key, "thumbnormalimage")) thumb = value;
    else if (equalsIgnoreCase(key, "bknormalimage")) track = value;
  }
  const int height = pos_.height();
  Rect bar{pos_.right - width, pos_.top, pos_.right, pos_.bottom};
  // The thumb takes the visible part of the content, at least 16 units. With height 200 and range
  // 200 it is 100 high, and at scroll position 50 it starts 25 below the top; at the full range it
  // touches the bottom.
  int thumbHeight = std::max(16, height * height / (height + scrollRange_));
  int thumbTop = pos_.top + (height - thumbHeight) * scrollPos_ / scrollRange_;
  Rect thumbRect{bar.left, thumbTop, bar.right, thumbTop + thumbHeight};
  if (!track.empty()) drawImage(ctx, track, bar);
  // A half-transparent grey thumb stands in when no picture is named or it cannot be drawn.
  if (thumb.empty() || !drawImage(ctx, thumb, thumbRect)) {
    ctx.canvas.fillRect(thumbRect, 0x80808080);
  }
}

bool Container::wheel(int delta) {
  if (!vscroll_ || scrollRange_ <= 0) return false;
  // A positive delta moves towards the top, 30 units for each 1. The call answers true even at an
  // end, where the position stays.
  setScrollPos(scrollPos_ - delta * kWheelStep);
  return true;
}

// The children are not measured: without a fixed height the layout asks for 0 and so shares its
// parent's free space.
Size VerticalLayout::estimateSize(Size available) const { return Control::estimateSize(available); }

void VerticalLayout::layoutChildren(Rect area) {
  int used = layoutLine(children_, area, childPadding_, true, scrollPos_);
  scrollRange_ = vscroll_ ? std::max(0, used - area.height()) : 0;
  // Content that shrank, or a bar switched off, can leave the position past the end. One more pass
  // is enough, since the length does not depend on scrolling: 500 used in 300 gives a range of 200
  // both times.
  if (scrollPos_ > scrollRange_) {
    scrollPos_ = scrollRange_;
    layoutLine(children_, area, childPadding_, true, scrollPos_);
  }
  for (auto& child : children_) {
    if (child->isVisible() && child->isFloat()) placeFloat(child.get());
  }
}

void HorizontalLayout::layoutChildren(Rect area) {
  layoutLine(children_, area, childPadding_, false, 0);
  for (auto& child : children_) {
    if (child->isVisible() && child->isFloat()) placeFloat(child.get());
  }
}

bool TabLayout::selectItem(int index) {
  if (index < 0 || index >= count()) return false;
  if (index == current_) {
    // Choosing the current page again still repairs the children's visibility, but sends no
    // notification.
    showOnly(index);
    return true;
  }
  const int old = current_;
  // Set before the notification goes out, so a handler that asks for currentIndex() gets the new
  // page.
  current_ = index;
  showOnly(index);
  needRelayout();
  if (manager_) manager_->sendNotify(Notification{notify::kTabSelect, this, index, old, {}});
  return true;
}

void TabLayout::showOnly(int index) {
  for (int i = 0; i < count(); ++i) childAt(i)->setVisible(i == index);
}

void TabLayout::setAttribute(std::string_view name, std::string_view value) {
  // Just stored, with no upper check, as the pages may not have been added yet; attach() does that
  // check.
  if (equalsIgnoreCase(name, "selectedid")) current_ = std::max(0, parseInt(value));
  else Container::setAttribute(name, value);
}

void TabLayout::attach(PaintManager* manager, Container* parent) {
  Container::attach(manager, parent);
  // An index past the last page falls back to the first.
  if (current_ >= count()) current_ = 0;
  showOnly(current_);
}

// Pages fill the area whether or not they are marked as floating.
void TabLayout::layoutChildren(Rect area) {
  for (auto& child : children_) {
    if (child->isVisible()) child->setPos(area.deflate(child->padding()));
  }
}

}  // namespace skinkit
