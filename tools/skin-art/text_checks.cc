#include "text_checks.h"

#include <pango/pangocairo.h>

#include <functional>

#include "skinkit/container.h"
#include "skinkit/controls/edit.h"
#include "skinkit/controls/label.h"
#include "skinkit/font_table.h"
#include "skinkit/text_layout.h"

namespace skinreview {
namespace {

using namespace skinkit;

void walk(Control* control, const std::function<void(Control*)>& visit) {
  if (!control || !control->isVisible()) return;
  visit(control);
  if (auto* container = dynamic_cast<Container*>(control)) {
    for (int i = 0; i < container->count(); ++i) walk(container->childAt(i), visit);
  }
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
    const bool wraps = (style & kWordBreak) && !(style & kSingleLine);
    std::string what;
    if (!wraps && need.cx > box.width()) {
      what = "needs " + std::to_string(need.cx) + " pixels of width, has " + std::to_string(box.width());
    } else if (need.cy > box.height()) {
      what = "needs " + std::to_string(need.cy) + " pixels of height, has " + std::to_string(box.height());
    }
    if (!what.empty()) problems.push_back({c->name(), label->plainText(), what});
  });
  return problems;
}

std::optional<LicenceFit> measureLicence(Window& window) {
  auto* licence = window.find<RichEdit>("license_text");
  if (!licence || licence->text().empty() || licence->pos().empty()) return std::nullopt;
  const Rect box = licence->pos().deflate(licence->textPadding());
  const Rect open{box.left, box.top, box.right, box.top + 1000000};
  TextLayout layout(licence->richText(), window.paintManager().fonts(),
                    TextLook{licence->font(), 0xFF000000, 0xFF000000, kWordBreak}, open);
  return LicenceFit{layout.size().cy, box.height()};
}

int unknownGlyphs(std::string_view text, const std::string& family, int pixelSize, bool bold) {
  installFontAliases();
  const std::string plain = parseMarkup(text).plainText();
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cairo_t* cr = cairo_create(surface);
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* desc = pango_font_description_new();
  pango_font_description_set_family(desc, family.c_str());
  pango_font_description_set_absolute_size(desc, pixelSize * PANGO_SCALE);
  pango_font_description_set_weight(desc, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_layout_set_font_description(layout, desc);
  pango_layout_set_text(layout, plain.c_str(), static_cast<int>(plain.size()));
  const int unknown = pango_layout_get_unknown_glyphs_count(layout);
  pango_font_description_free(desc);
  g_object_unref(layout);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return unknown;
}

}  // namespace skinreview
