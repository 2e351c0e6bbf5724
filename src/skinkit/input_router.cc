/*
 * Routes mouse and key input to controls through three pointers it does not own: the hot, the
 * pressed and the focused control. Mouse calls find the control at the point and walk up its
 * parents. A press lasts from mouseDown to mouseUp, and only a release over the same control
 * activates it. Tab stops are gathered from the tree anew for each request, and a control leaving
 * the tree must be passed to forget() while the router lives on.
 */
#include "skinkit/input_router.h"

#include <algorithm>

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
  // A disabled control leaves nothing hot; the search does not go on to its parents.
  if (now && !now->isEnabled()) now = nullptr;
  if (now != hot_) {
    if (hot_) hot_->setHot(false);
    hot_ = now;
    if (hot_) hot_->setHot(true);
  }
  // The pushed look follows the mouse off the control and back, while pressed_ itself stays until
  // mouseUp.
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
  // The walk starts at the deepest control, so a blocker at that level or above stops the drag.
  // Where no control lies under the press, the drag starts.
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

namespace {

void collectStops(Control* control, const Rect& client, std::vector<Control*>& stops) {
  if (!control->isVisible()) return;
  if (control->isTabStop()) {
    // A fold-out panel below a collapsed window is out of reach.
    if (client.contains(control->pos().center())) stops.push_back(control);
    return;  // a combo's items are its own
  }
  if (auto* container = dynamic_cast<Container*>(control)) {
    for (int i = 0; i < container->count(); ++i) collectStops(container->childAt(i), client, stops);
  }
}

}  // namespace

std::vector<Control*> InputRouter::tabStops() const {
  std::vector<Control*> stops;
  if (Control* root = manager_.root()) collectStops(root, root->pos(), stops);
  // Equal tab orders keep their layout order: A=2, B=1, C=1 gives B, C, A.
  std::stable_sort(stops.begin(), stops.end(),
                   [](const Control* a, const Control* b) { return a->tabOrder() < b->tabOrder(); });
  return stops;
}

Control* InputRouter::moveFocus(bool backward) {
  std::vector<Control*> stops = tabStops();
  if (stops.empty()) return nullptr;
  const auto at = std::find(stops.begin(), stops.end(), focused_);
  const int n = static_cast<int>(stops.size());
  int next = backward ? n - 1 : 0;
  // Adding n - 1 steps back without a negative index: with 3 stops, back from 0 gives (0 + 2) % 3
  // = 2. A focus that is not a stop keeps the start value, the first or last stop.
  if (at != stops.end()) next = (static_cast<int>(at - stops.begin()) + (backward ? n - 1 : 1)) % n;
  setFocus(stops[static_cast<std::size_t>(next)]);
  return focused_;
}

void InputRouter::keepFocusOnAStop() {
  if (focused_ && focused_->isTabStop()) return;
  std::vector<Control*> stops = tabStops();
  setFocus(stops.empty() ? nullptr : stops.front());
}

// focused_ changes before the calls below, so code they run already sees the new focus. The old
// control is told first, then the new one, then the handler.
void InputRouter::setFocus(Control* control) {
  if (control == focused_) return;
  Control* old = focused_;
  focused_ = control;
  if (old) old->setFocused(false);
  if (focused_) focused_->setFocused(true);
  if (onFocus_) onFocus_(control);
}

// Only compares the pointer: the control gets no state change and the focus handler is not called.
void InputRouter::forget(Control* control) {
  if (hot_ == control) hot_ = nullptr;
  if (pressed_ == control) pressed_ = nullptr;
  if (focused_ == control) focused_ = nullptr;
}

}  // namespace skinkit
