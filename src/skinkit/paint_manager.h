// The resources and shared state of one window's control tree: the skin source, pictures
// by path and by registered name, fonts, the layout's default attributes per control
// class, option groups, the default disabled text colour, and the root control.
// Owned by its window; window thread only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "skinkit/attribute_text.h"
#include "skinkit/bitmap.h"
#include "skinkit/contrast.h"
#include "skinkit/font_table.h"
#include "skinkit/geometry.h"
#include "skinkit/image_spec.h"
#include "skinkit/notification.h"
#include "skinkit/resource_source.h"

namespace skinkit {

class Control;
class Option;

class PaintManager {
 public:
  explicit PaintManager(std::shared_ptr<const ResourceSource> source = nullptr);
  ~PaintManager();
  PaintManager(const PaintManager&) = delete;
  PaintManager& operator=(const PaintManager&) = delete;

  const std::shared_ptr<const ResourceSource>& source() const { return source_; }
  void setSource(std::shared_ptr<const ResourceSource> source) { source_ = std::move(source); }

  // --- the control tree
  Control* root() const { return root_.get(); }
  // Attaches the tree to this manager and lays it out in `client`.
  void setRoot(std::unique_ptr<Control> root);
  std::unique_ptr<Control> takeRoot();
  Control* findControl(std::string_view name) const;
  Control* findControlAt(Point p) const;

  // --- pictures
  // A registered name, else a file of the skin source (decoded once and kept); nullptr
  // when neither exists. Registered names win over files.
  // Above scale 1 a file's twin painted for the scale ("skin/bg@2x.png", "skin/bg@1.5x.png") is
  // taken where the skin has one: the nearest at or above the scale, else the largest.
  const Bitmap* image(const std::string& nameOrPath, std::optional<Argb> mask = std::nullopt);
  // The window's scale factor; pictures are looked up for it.
  void setScale(double scale);
  // Right to left: the window's layout is mirrored and its texts aligned to the other side;
  // pictures keep their direction. The window lays itself out again on a change.
  void setMirrored(bool mirrored);
  bool mirrored() const { return mirrored_; }
  double scale() const { return scale_; }
  // Registers a picture under a name; a name that is already registered keeps its picture
  // and the call answers false.
  bool addImage(const std::string& name, Bitmap bitmap);
  bool hasRegisteredImage(const std::string& name) const;
  void removeImage(const std::string& name);

  // --- fonts and colours
  FontTable& fonts() { return fonts_; }
  const FontTable& fonts() const { return fonts_; }
  Argb defaultDisabledColor() const { return disabledTextColor_; }
  void setDefaultDisabledColor(Argb color);
  Argb defaultLinkColor() const { return linkColor_; }
  Argb defaultLinkHoverColor() const { return linkHoverColor_; }
  // A high-contrast theme's colours while the user has one on (nullptr: none); the window sets
  // them before each paint.
  const ContrastColors* contrastColors() const { return contrast_ ? &*contrast_ : nullptr; }
  void setContrastColors(std::optional<ContrastColors> colors) { contrast_ = colors; }

  // --- default attributes (the layout's Default elements), by control class
  void setDefaultAttributes(const std::string& className, const std::string& attributeList);
  const std::string* defaultAttributes(std::string_view className) const;

  // --- option groups: selecting one option clears the others of its group
  void addOptionToGroup(const std::string& group, Option* option);
  void removeOptionFromGroup(const std::string& group, Option* option);
  const std::vector<Option*>& optionGroup(const std::string& group) const;

  // --- links to the window
  void setNotifySink(NotifySink* sink) { sink_ = sink; }
  void sendNotify(Notification msg);
  // Called when a control's look changes; the window repaints soon.
  void setInvalidateHandler(std::function<void(Rect)> handler) { invalidate_ = std::move(handler); }
  void invalidate(Rect area);
  // Called when sizes or visibility change; the window lays the tree out again.
  void setRelayoutHandler(std::function<void()> handler) { relayout_ = std::move(handler); }
  void needRelayout();
  // Forgets a control that is going away (hover, focus and capture of the window).
  void setControlRemovedHandler(std::function<void(Control*)> handler) { removed_ = std::move(handler); }
  void controlRemoved(Control* control);
  // Controls that need the display when activated (a combo's drop-down, an edit's entry).
  void setNativeInputHandler(std::function<void(Control*)> handler) { nativeInput_ = std::move(handler); }
  void requestNativeInput(Control* control);

 private:
  std::shared_ptr<const ResourceSource> source_;
  std::unique_ptr<Control> root_;
  std::map<std::string, Bitmap> registered_;
  std::map<std::string, Bitmap> decoded_;  // by lower-case path, mask and scale
  double scale_ = 1;
  bool mirrored_ = false;
  FontTable fonts_;
  Argb disabledTextColor_ = 0xFFA7A6AA;
  Argb linkColor_ = 0xFF0000FF;
  Argb linkHoverColor_ = 0xFFD3215F;
  std::optional<ContrastColors> contrast_;
  std::map<std::string, std::string> defaults_;  // lower-case class -> attribute list
  std::map<std::string, std::vector<Option*>> groups_;
  NotifySink* sink_ = nullptr;
  std::function<void(Rect)> invalidate_;
  std::function<void()> relayout_;
  std::function<void(Control*)> removed_;
  std::function<void(Control*)> nativeInput_;
};

}  // namespace skinkit
