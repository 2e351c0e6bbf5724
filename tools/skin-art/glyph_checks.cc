/*
 * Lays a text out with Pango on a throwaway one-pixel Cairo surface and asks the layout how many
 * characters found no glyph; nothing is painted.
 */
#include "glyph_checks.h"

#include <pango/pangocairo.h>

#include "skinkit/font_table.h"
#include "skinkit/rich_text.h"

namespace skinreview {

int unknownGlyphs(std::string_view text, const std::string& family, int pixelSize, bool bold) {
  skinkit::installFontAliases();
  const std::string plain = skinkit::parseMarkup(text).plainText();
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cairo_t* cr = cairo_create(surface);
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* desc = pango_font_description_new();
  pango_font_description_set_family(desc, family.c_str());
  // An absolute size is counted in Pango units and ignores the screen's DPI: 13 pixels become 13 *
  // 1024 = 13312.
  pango_font_description_set_absolute_size(desc, pixelSize * PANGO_SCALE);
  pango_font_description_set_weight(desc, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_layout_set_font_description(layout, desc);
  // Pango takes the length in bytes of UTF-8, not in characters.
  pango_layout_set_text(layout, plain.c_str(), static_cast<int>(plain.size()));
  const int unknown = pango_layout_get_unknown_glyphs_count(layout);
  pango_font_description_free(desc);
  g_object_unref(layout);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return unknown;
}

}  // namespace skinreview
