// Builds a control tree from an XML layout of the skin: the Window element (size, caption,
// round corners, min/max size, Font, Default and Image children), Include of other files,
// the containers and controls with their attributes. A missing or malformed file gives a
// logged error and no tree; unknown elements become plain controls and unknown attributes
// are ignored. Window thread.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "skinkit/control.h"
#include "skinkit/geometry.h"

namespace skinkit {

class PaintManager;

struct WindowInfo {
  Size size;               // "size"; 0 keeps the creator's size
  Rect caption;            // "caption": the drag area; its bottom is the caption height
  Size roundCorner;        // "roundcorner"
  Size minSize;            // "mininfo"
  Size maxSize;            // "maxinfo"
  Rect sizeBox;            // "sizebox": resize borders
  bool layered = false;    // "bktrans" / "layered": transparent background
};

class LayoutBuilder {
 public:
  explicit LayoutBuilder(PaintManager& manager) : manager_(manager) {}

  // Loads `path` from the manager's skin source. Window attributes land in `info`, fonts,
  // defaults and images in the manager. Nullptr (and a logged error) when the file is
  // missing, is not XML or holds no control.
  std::unique_ptr<Control> build(std::string_view path, WindowInfo* info = nullptr);
  // The same from XML text already in memory; `origin` names it in errors.
  std::unique_ptr<Control> buildFromText(std::string_view xml, std::string_view origin,
                                         WindowInfo* info = nullptr);

 private:
  PaintManager& manager_;
  int includeDepth_ = 0;
  friend class LayoutParser;
};

// A new control for a layout element name ("VerticalLayout", "Button", ...); unknown names
// give a plain Control so the tree keeps its shape.
std::unique_ptr<Control> createControl(std::string_view elementName);

}  // namespace skinkit
