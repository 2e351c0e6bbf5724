/*
 * Lays texts out again with the fonts and boxes of a window's controls and compares the size
 * needed with the size given. textsThatDoNotFit walks the visible controls from the root and
 * collects a problem for each label that overflows. It passes over RichEdit controls;
 * measureLicence measures the one named license_text by itself. Both read control positions, so
 * the window must have been laid out before.
 */
#include "text_checks.h"

#include <functional>

#include "skinkit/container.h"
#include "skinkit/controls/edit.h"
#include "skinkit/controls/label.h"
#include "skinkit/text_layout.h"

namespace skinreview {
namespace {

using namespace skinkit;

// Visits a parent before its children. A hidden control ends the descent, so nothing below it is
// visited even if marked visible.
void walk(Control* control, const std::function<void(Control*)>& visit) {
  if (!control || !control->isVisible()) return;
  visit(control);
  if (auto* container = dynamic_cast<Container*>(control)) {
    for (int i = 0; i < container->count(); ++i) walk(container->childAt(i), visit);
  }
}

// The width of a label's text laid out on one line.
int oneLineWidth(Label& label, PaintManager& pm, const Rect& box) {
  // Word wrap and ellipsis would both keep the width within the box, so they are taken out to get
  // the text's full width.
  const unsigned style = (label.textStyle() & ~(kEndEllipsis | kWordBreak)) | kSingleLine;
  return TextLayout(label.richText(), pm.fonts(), TextLook{label.font(), 0xFF000000, 0xFF000000, style}, box).size().cx;
}

}  // namespace

std::vector<TextProblem> textsThatDoNotFit(Window& window) {
  std::vector<TextProblem> problems;
  PaintManager& pm = window.paintManager();
  walk(pm.root(), [&](Control* c) {
    auto* label = dynamic_cast<Label*>(c);
    if (!label || dynamic_cast<RichEdit*>(c) || c->text().empty() || c->pos().empty()) return;
    const Rect box = c->pos().deflate(label->textPadding());
    // Measured without the ellipsis, which would hide the overflow.
    const unsigned style = label->textStyle() & ~kEndEllipsis;
    TextLayout layout(label->richText(), pm.fonts(), TextLook{c->font(), 0xFF000000, 0xFF000000, style}, box);
    const Size need = layout.size();
    // The single-line flag overrules word wrap when both are set.
    const bool wraps = (style & kWordBreak) && !(style & kSingleLine);
    std::string what;
    bool lineHeightOnly = false;
    // Wrapping text is judged by height alone. Other text is tested for width first, and one that
    // overflows both ways is reported for width only.
    if (!wraps && need.cx > box.width()) {
      what = "needs " + std::to_string(need.cx) + " pixels of width, has " + std::to_string(box.width());
    } else if (need.cy > box.height()) {
      what = "needs " + std::to_string(need.cy) + " pixels of height, has " + std::to_string(box.height());
      // In a box 100 wide and 14 high, a wrapping text 80 wide and 16 high sets this, as it would
      // fit on one line. One 250 wide that wraps to 48 high does not: it lacks room for its lines.
      lineHeightOnly = !wraps || oneLineWidth(*label, pm, box) <= box.width();
    }
    if (what.empty()) return;
    const Rect ink = layout.inkBounds();
    const bool inkInside = !ink.empty() && ink.left >= box.left && ink.top >= box.top && ink.right <= box.right &&
                           ink.bottom <= box.bottom;
    problems.push_back({c->name(), label->plainText(), what, lineHeightOnly, inkInside});
  });
  return problems;
}

std::optional<LicenceFit> measureLicence(Window& window) {
  auto* licence = window.find<RichEdit>("license_text");
  if (!licence || licence->text().empty() || licence->pos().empty()) return std::nullopt;
  const Rect box = licence->pos().deflate(licence->textPadding());
  // The width stays that of the control, because it decides where lines break; the height is made
  // huge so that it cannot limit the measured text.
  const Rect open{box.left, box.top, box.right, box.top + 1000000};
  TextLayout layout(licence->richText(), window.paintManager().fonts(),
                    TextLook{licence->font(), 0xFF000000, 0xFF000000, kWordBreak}, open);
  return LicenceFit{layout.size().cy, box.height()};
}

}  // namespace skinreview
