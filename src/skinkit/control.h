// The base of every control of a layout: name, text, placement (pos, float, fixed size,
// min/max, padding), visibility, enabled state, background colour and image, border, and
// the mouse states. Controls live in a tree owned by a window's PaintManager; window
// thread only.
#pragma once


#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "skinkit/attribute_text.h"
#include "skinkit/canvas.h"
#include "skinkit/geometry.h"
#include "skinkit/image_spec.h"

namespace skinkit {

class Container;
class PaintManager;

// What a control draws with: a canvas on the window's backing store and the window's
// resources.
struct PaintContext {
  Canvas& canvas;
  PaintManager& manager;
};

// BackTab is Shift+Tab.
enum class Key { Escape, Return, Tab, BackTab, Space, Up, Down, Left, Right, Other };

class Control {
 public:
  explicit Control(std::string className = "Control");
  virtual ~Control();
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  // The layout element name ("Button", "Option", ...).
  const std::string& className() const { return className_; }
  // True when the control is of that class or derives from it ("Option" for a CheckBox).
  virtual bool isA(std::string_view className) const;

  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  // The text as written, markup included.
  const std::string& text() const { return text_; }
  virtual void setText(std::string text);
  const std::string& toolTip() const { return toolTip_; }
  // Also the name assistive technology reads for a control without text.
  void setToolTip(std::string toolTip) { toolTip_ = std::move(toolTip); }

  bool isVisible() const { return visible_; }
  virtual void setVisible(bool visible);
  // Visible here and in every container above.
  bool isShownInTree() const;
  bool isEnabled() const { return enabled_; }
  virtual void setEnabled(bool enabled);

  // --- placement
  bool isFloat() const { return float_; }
  void setFloat(bool value);
  Point fixedXY() const { return fixedXY_; }
  int fixedWidth() const { return fixedWidth_; }
  int fixedHeight() const { return fixedHeight_; }
  void setFixedWidth(int width);
  void setFixedHeight(int height);
  Size minSize() const { return minSize_; }
  Size maxSize() const { return maxSize_; }
  const Rect& padding() const { return padding_; }
  // Where the control is, in window coordinates, after the last layout.
  const Rect& pos() const { return pos_; }
  // Places the control (and lays out its children).
  virtual void setPos(Rect rect);
  // After a layout of a right-to-left window: the place reflected across a window `width`
  // wide (a container takes its children along).
  virtual void mirrorPos(int width);
  // The size the control asks of its container; 0 means "share the free space".
  virtual Size estimateSize(Size available) const;

  // --- look
  Argb bkColor() const { return bkColor_; }
  void setBkColor(Argb color);
  const std::string& bkImage() const { return bkImage_; }
  void setBkImage(std::string image);
  std::optional<Argb> textColor() const { return textColor_; }
  std::optional<Argb> disabledTextColor() const { return disabledTextColor_; }
  int font() const { return font_; }

  // --- tree
  Container* parent() const { return parent_; }
  PaintManager* manager() const { return manager_; }
  // Attaches this control and its children to a manager (joins option groups, etc.).
  virtual void attach(PaintManager* manager, Container* parent);
  virtual Control* findByName(std::string_view name);
  // The deepest visible control at p (containers answer with a child when one is there).
  virtual Control* findAt(Point p);

  // Applies one attribute of the layout; unknown names are ignored.
  virtual void setAttribute(std::string_view name, std::string_view value);
  void applyAttributeList(std::string_view list);

  // --- drawing
  virtual void paint(PaintContext& ctx);
  void invalidate();

  // --- input, from the window's input router
  // Whether a press here may start dragging the window by its caption.
  virtual bool blocksCaptionDrag() const { return false; }
  // Whether the control takes mouse presses and shows hot/pushed states.
  virtual bool isInteractive() const { return false; }
  virtual bool takesKeyboardFocus() const { return false; }
  // Where Tab stops: among controls of equal tab order, the layout's order ("taborder",
  // default 0; a higher one comes after the page's controls, as the caption's buttons).
  int tabOrder() const { return tabOrder_; }
  // Takes the focus now and is enabled, shown and placed.
  bool isTabStop() const;
  bool isHot() const { return hot_; }
  bool isPushed() const { return pushed_; }
  bool isFocused() const { return focused_; }
  void setHot(bool hot);
  void setPushed(bool pushed);
  void setFocused(bool focused);
  // A press released over the control: buttons click, options select, links notify.
  virtual void activate(Point at);
  virtual void mouseMoved(Point) {}
  // A key while the control has the focus; true when it took the key.
  virtual bool keyPressed(Key) { return false; }
  virtual bool wheel(int /*delta*/) { return false; }

 protected:
  void paintBkColor(PaintContext& ctx);
  void paintBkImage(PaintContext& ctx);
  void paintBorder(PaintContext& ctx);
  virtual void paintStatusImage(PaintContext&) {}
  virtual void paintText(PaintContext&) {}
  // Draws an image attribute inside the control; false when the picture is missing.
  bool drawImage(PaintContext& ctx, std::string_view imageAttribute, Rect area = {});
  void needRelayout();

  std::string className_;
  std::string name_;
  std::string text_;
  std::string toolTip_;
  bool visible_ = true;
  bool enabled_ = true;
  bool float_ = false;
  Point fixedXY_;
  int fixedWidth_ = 0;
  int fixedHeight_ = 0;
  Size minSize_;
  Size maxSize_{9999, 9999};
  Rect padding_;
  Rect pos_;
  Argb bkColor_ = 0;
  std::string bkImage_;
  Argb borderColor_ = 0;
  int borderSize_ = 0;
  Size borderRound_;
  std::optional<Argb> textColor_;
  std::optional<Argb> disabledTextColor_;
  int font_ = -1;
  int tabOrder_ = 0;
  bool hot_ = false;
  bool pushed_ = false;
  bool focused_ = false;
  Container* parent_ = nullptr;
  PaintManager* manager_ = nullptr;
};

}  // namespace skinkit
