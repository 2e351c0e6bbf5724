// Containers of a layout: Container (every child over the whole area), VerticalLayout,
// HorizontalLayout and TabLayout, with inset, childpadding and an optional vertical
// scroll bar. Fixed sizes, shared free space and float placement follow the skins' rules:
// children with a fixed size take it, the others share what is left, floating children
// sit at their "pos" relative to the container. Window thread only.
#pragma once

#include <memory>
#include <vector>

#include "skinkit/control.h"

namespace skinkit {

class Container : public Control {
 public:
  explicit Container(std::string className = "Container");
  ~Container() override;

  bool isA(std::string_view className) const override;
  int count() const { return static_cast<int>(children_.size()); }
  Control* childAt(int index) const;
  int indexOf(const Control* child) const;
  Control* add(std::unique_ptr<Control> child);
  Control* addAt(std::unique_ptr<Control> child, int index);
  std::unique_ptr<Control> remove(Control* child);
  void removeAll();

  const Rect& inset() const { return inset_; }
  int childPadding() const { return childPadding_; }
  bool hasVScrollBar() const { return vscroll_; }
  int scrollPos() const { return scrollPos_; }
  int scrollRange() const { return scrollRange_; }
  void setScrollPos(int pos);

  void setPos(Rect rect) override;
  void mirrorPos(int width) override;
  void attach(PaintManager* manager, Container* parent) override;
  Control* findByName(std::string_view name) override;
  Control* findAt(Point p) override;
  void setAttribute(std::string_view name, std::string_view value) override;
  void paint(PaintContext& ctx) override;
  bool wheel(int delta) override;

 protected:
  // Places the children inside `area` (the container's rect less its inset).
  virtual void layoutChildren(Rect area);
  // Places a floating child relative to the container.
  void placeFloat(Control* child);
  void paintScrollBar(PaintContext& ctx);

  std::vector<std::unique_ptr<Control>> children_;
  Rect inset_;
  int childPadding_ = 0;
  bool vscroll_ = false;
  int scrollPos_ = 0;
  int scrollRange_ = 0;
  std::string scrollBarStyle_;
};

class VerticalLayout : public Container {
 public:
  VerticalLayout() : Container("VerticalLayout") {}
  Size estimateSize(Size available) const override;

 protected:
  void layoutChildren(Rect area) override;
};

class HorizontalLayout : public Container {
 public:
  HorizontalLayout() : Container("HorizontalLayout") {}

 protected:
  void layoutChildren(Rect area) override;
};

class TabLayout : public Container {
 public:
  TabLayout() : Container("TabLayout") {}

  int currentIndex() const { return current_; }
  // Shows page `index` and hides the others; notifies "tabselect" when the page changes.
  bool selectItem(int index);
  void setAttribute(std::string_view name, std::string_view value) override;
  void attach(PaintManager* manager, Container* parent) override;

 protected:
  void layoutChildren(Rect area) override;

 private:
  void showOnly(int index);
  int current_ = 0;
};

}  // namespace skinkit
