#include "skinkit/input_router.h"

#include "skinkit/container.h"
#include "skinkit/paint_manager.h"

namespace skinkit {

// The control that takes a press at p: the deepest control there, or the nearest
// container above it that takes presses (a combo over its items).
Control* InputRouter::interactiveAt(Point p) const {
  for (Control* c = manager_.findControlAt(p); c; c = c->parent()) {
    if (c->isInteractive()) return c;
  }
  return nullptr;
}

void InputRouter::mouseMove(Point p) {
  Control* now = interactiveAt(p);
  if (now && !now->isEnabled()) now = nullptr;
  if (now != hot_) {
    if (hot_) hot_->setHot(false);
    hot_ = now;
    if (hot_) hot_->setHot(true);
  }
  if (pressed_) pressed_->setPushed(pressed_->pos().contains(p));
  if (hot_) hot_->mouseMoved(p);
}

bool InputRouter::mouseDown(Point p) {
  Control* under = manager_.findControlAt(p);
  Control* target = interactiveAt(p);
  if (target && target->isEnabled()) {
    pressed_ = target;
    target->setPushed(true);
    setFocus(target->takesKeyboardFocus() ? target : nullptr);
    return false;
  }
  setFocus(nullptr);
  if (!caption_.contains(p)) return false;
  for (Control* c = under; c; c = c->parent()) {
    if (c->blocksCaptionDrag()) return false;
  }
  return true;
}

void InputRouter::mouseUp(Point p) {
  Control* target = pressed_;
  pressed_ = nullptr;
  if (!target) return;
  target->setPushed(false);
  if (target->isEnabled() && target->isShownInTree() && target->pos().contains(p)) target->activate(p);
}

void InputRouter::mouseLeave() {
  if (hot_) hot_->setHot(false);
  hot_ = nullptr;
}

bool InputRouter::wheel(Point p, int delta) {
  for (Control* c = manager_.findControlAt(p); c; c = c->parent()) {
    if (c->wheel(delta)) return true;
  }
  return false;
}

bool InputRouter::key(Key key) { return focused_ && focused_->isEnabled() && focused_->keyPressed(key); }

void InputRouter::setFocus(Control* control) {
  if (control == focused_) return;
  Control* old = focused_;
  focused_ = control;
  if (old) old->setFocused(false);
  if (focused_) focused_->setFocused(true);
  if (onFocus_) onFocus_(control);
}

void InputRouter::forget(Control* control) {
  if (hot_ == control) hot_ = nullptr;
  if (pressed_ == control) pressed_ = nullptr;
  if (focused_ == control) focused_ = nullptr;
}

}  // namespace skinkit
