/*
 * A closed combo box is drawn here, and its selection is kept as an index into the container's
 * children, with -1 for none. Arrow keys pass through the search for a visible item into the
 * selection change, which repaints and may notify the window. Return, Space and activation ask the
 * manager for native input instead, so the list itself is shown elsewhere. Painting reads the
 * selected child's text, font and colour but does not draw the child as a control.
 */
#include "skinkit/controls/combo.h"

#include <utility>

#include "skinkit/paint_manager.h"
#include "skinkit/text_layout.h"

namespace skinkit {

ListLabelElement::ListLabelElement() : Label("ListLabelElement") {}

bool ListLabelElement::isA(std::string_view className) const {
  return equalsIgnoreCase(className, "ListLabelElement") || Label::isA(className);
}

Combo::Combo() : Container("Combo") { textPadding_ = {4, 0, 4, 0}; }

bool Combo::isA(std::string_view className) const {
  return equalsIgnoreCase(className, "Combo") || Container::isA(className);
}

bool Combo::selectItem(int index, bool, bool notify) {
  // -1 is a valid index here and clears the selection; an index outside -1..count()-1 changes
  // nothing and gives false. Choosing the current item again succeeds but neither repaints nor
  // notifies.
  if (index < -1 || index >= count()) return false;
  if (index == selected_) return true;
  const int old = selected_;
  selected_ = index;
  invalidate();
  // The notification goes out after selected_ has changed, so a handler already reads the new
  // selection; the old index travels with it.
  if (notify && manager_) manager_->sendNotify(Notification{notify::kItemSelect, this, index, old, {}});
  return true;
}

std::string Combo::selectedText() const {
  const Control* chosen = childAt(selected_);
  if (!chosen) return {};
  if (auto* label = dynamic_cast<const Label*>(chosen)) return label->plainText();
  return chosen->text();
}

int Combo::stepVisible(int from, int direction) const {
  // The item at `from` is not tested. With items 0 to 3 and item 2 hidden, a step down from 1
  // gives 3; with nothing selected (-1), a step down begins at 0 and a step up gives -1 at once.
  for (int i = from + direction; i >= 0 && i < count(); i += direction) {
    if (childAt(i)->isVisible()) return i;
  }
  return -1;
}

bool Combo::keyPressed(Key key) {
  if (!enabled_) return false;
  if (key == Key::Return || key == Key::Space) {
    activate(pos_.center());
    return true;
  }
  int direction = key == Key::Up || key == Key::Left ? -1 : key == Key::Down || key == Key::Right ? 1 : 0;
  if (direction == 0) return false;
  int next = stepVisible(selected_, direction);
  if (next >= 0) selectItem(next);
  // An arrow key counts as handled even when there is no further visible item, and the selection
  // then stays as it is.
  return true;
}

void Combo::activate(Point) {
  if (enabled_ && manager_) manager_->requestNativeInput(this);
}

void Combo::setAttribute(std::string_view name, std::string_view value) {
  auto is = [name](std::string_view n) { return equalsIgnoreCase(name, n); };
  if (is("textpadding")) textPadding_ = parseRect(value);
  else if (is("normalimage")) normalImage_ = value;
  else if (is("hotimage")) hotImage_ = value;
  else if (is("pushedimage")) pushedImage_ = value;
  else if (is("focusedimage")) focusedImage_ = value;
  else if (is("disabledimage")) disabledImage_ = value;
  else if (is("selectedid") || is("cursel")) selected_ = parseInt(value, -1);
  else Container::setAttribute(name, value);
}

// The items live in the drop-down; the combo itself takes every press.
Control* Combo::findAt(Point p) { return Control::findAt(p); }

void Combo::paint(PaintContext& ctx) {
  if (!visible_ || pos_.empty()) return;
  Control::paint(ctx);
  const std::string* image = &normalImage_;
  if (!enabled_ && !disabledImage_.empty()) image = &disabledImage_;
  else if (pushed_ && !pushedImage_.empty()) image = &pushedImage_;
  else if (hot_ && !hotImage_.empty()) image = &hotImage_;
  else if (focused_ && !focusedImage_.empty()) image = &focusedImage_;
  // Right to left the drop-down arrow sits at the left end and the text keeps to the right,
  // as a desktop's own combo box shows it there.
  const bool mirrored = ctx.manager.mirrored();
  {
    CanvasState state(ctx.canvas);
    // Only the picture is mirrored, within this block; the text below gets its right-to-left form
    // through its padding and style.
    if (mirrored) ctx.canvas.mirrorBetween(pos_.left, pos_.right);
    if (!drawImage(ctx, *image) && image != &normalImage_) drawImage(ctx, normalImage_);
  }

  const auto* item = dynamic_cast<const Label*>(childAt(selected_));
  if (!item) return;
  // A negative font on the item means it has none of its own, so the combo's font is used.
  int font = item->font() >= 0 ? item->font() : font_;
  // While enabled, the item's colour comes before the combo's, then opaque black. While disabled,
  // the item's own colour is ignored.
  Argb color = enabled_ ? item->textColor().value_or(textColor_.value_or(0xFF000000))
                        : disabledTextColor_.value_or(ctx.manager.defaultDisabledColor());
  Rect padding = textPadding_;
  unsigned style = kSingleLine | kAlignVCenter;
  if (mirrored) {
    std::swap(padding.left, padding.right);
    style = mirroredAlign(style);
  }
  // The link colour is the same as the text colour, so a link in an item does not stand out.
  TextLook look{font, color, color, style, mirrored};
  const ContrastColors* scheme = ctx.manager.contrastColors();
  if (scheme) {
    // The plate reaches the edge on the text's side and leaves the drop-down arrow showing.
    Rect plate = pos_.deflate(padding);
    (mirrored ? plate.right : plate.left) = mirrored ? pos_.right : pos_.left;
    look = legibleLook(ctx.canvas, scheme, look, plate, TextRole::Plain, enabled_);
    paintOutline(ctx.canvas, pos_, look.color);
  }
  TextLayout layout(scheme ? withoutOwnColors(item->richText()) : item->richText(), ctx.manager.fonts(), look,
                    pos_.deflate(padding));
  ctx.canvas.drawText(layout);
}

}  // namespace skinkit
