// Combo: a drop-down list of ListLabelElement items (any item may be hidden); it shows the
// selected item's text and notifies "itemselect" when the selection changes. The window's
// backend shows the drop-down. Window thread only.
#pragma once

#include "skinkit/container.h"
#include "skinkit/controls/label.h"

namespace skinkit {

class ListLabelElement : public Label {
 public:
  ListLabelElement();
  bool isA(std::string_view className) const override;
};

class Combo : public Container {
 public:
  Combo();

  bool isA(std::string_view className) const override;
  int itemCount() const { return count(); }
  Control* item(int index) const { return childAt(index); }
  int selectedIndex() const { return selected_; }
  // Selects an item (-1 clears); notifies "itemselect" when it changed and `notify` holds.
  // Hidden items can be selected by the program, as in the original kit.
  bool selectItem(int index, bool takeFocus = false, bool notify = true);
  // Text of the selected item, or "".
  std::string selectedText() const;

  bool blocksCaptionDrag() const override { return true; }
  bool isInteractive() const override { return true; }
  bool takesKeyboardFocus() const override { return true; }
  bool keyPressed(Key key) override;
  void activate(Point at) override;
  void setAttribute(std::string_view name, std::string_view value) override;
  Control* findAt(Point p) override;
  void paint(PaintContext& ctx) override;
  Size estimateSize(Size available) const override { return Control::estimateSize(available); }

 protected:
  void layoutChildren(Rect) override {}

 private:
  int stepVisible(int from, int direction) const;

  int selected_ = -1;
  Rect textPadding_;
  std::string normalImage_, hotImage_, pushedImage_, focusedImage_, disabledImage_;
};

}  // namespace skinkit
