// Turns a window's mouse and key input into control states and activations: the hot
// control under the mouse, the pressed control (activated when released over it), the
// keyboard focus, the wheel, and whether a press starts a caption drag. Window thread.
#pragma once

#include <functional>
#include <vector>

#include "skinkit/control.h"
#include "skinkit/geometry.h"

namespace skinkit {

class PaintManager;

class InputRouter {
 public:
  explicit InputRouter(PaintManager& manager) : manager_(manager) {}

  // The caption area of the window; a press there on a control that does not take clicks
  // answers true from mouseDown (the window then lets the user drag it).
  void setCaption(Rect caption) { caption_ = caption; }
  void setFocusHandler(std::function<void(Control*)> handler) { onFocus_ = std::move(handler); }

  void mouseMove(Point p);
  // True when the press should start a caption drag.
  bool mouseDown(Point p);
  void mouseUp(Point p);
  void mouseLeave();
  bool wheel(Point p, int delta);
  // Keys for the focused control; false when it did not take the key.
  bool key(Key key);
  // The tab stops in the order Tab walks them: by tab order, then as the layout has them.
  std::vector<Control*> tabStops() const;
  // Tab (or Shift+Tab): the next (previous) stop, round the end; the stop now focused.
  Control* moveFocus(bool backward);
  // Keeps the focus on a stop: when the focused control is gone, hidden or disabled (a new
  // page, a box just built), the first stop takes it.
  void keepFocusOnAStop();

  Control* hot() const { return hot_; }
  Control* pressed() const { return pressed_; }
  Control* focused() const { return focused_; }
  void setFocus(Control* control);
  // A control leaves the tree: drop every reference to it.
  void forget(Control* control);

 private:
  Control* interactiveAt(Point p) const;

  PaintManager& manager_;
  Rect caption_;
  Control* hot_ = nullptr;
  Control* pressed_ = nullptr;
  Control* focused_ = nullptr;
  std::function<void(Control*)> onFocus_;
};

}  // namespace skinkit
