/*
 * Lays out rich text with Pango, then measures, draws and hit-tests it. The constructor joins the
 * runs into one string, records their styles as attributes over byte ranges and notes the range of
 * each link. Measuring uses a private 1 by 1 surface, so no canvas is needed. origin() places the
 * text in the box, and inkBounds(), draw() and linkAt() all build on it, so what is hit matches
 * what is drawn.
 */
#include "skinkit/text_layout.h"

#include <pango/pangocairo.h>

#include "skinkit/gtk/cairo_canvas.h"

namespace skinkit {

// Members are initialised in this order, each from the one before, and released in reverse.
struct TextLayout::Native {
  cairo_surface_t* scratchSurface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cairo_t* scratch = cairo_create(scratchSurface);  // for layouts measured outside a paint
  PangoLayout* layout = pango_cairo_create_layout(scratch);
  ~Native() {
    g_object_unref(layout);
    cairo_destroy(scratch);
    cairo_surface_destroy(scratchSurface);
  }
};

namespace {

// The caller frees the result. The absolute size makes pixelSize independent of the screen
// resolution, and sizes below 1 count as 1.
PangoFontDescription* describe(const FontSpec& font) {
  PangoFontDescription* desc = pango_font_description_new();
  pango_font_description_set_family(desc, font.family.c_str());
  pango_font_description_set_absolute_size(desc, std::max(font.pixelSize, 1) * PANGO_SCALE);
  pango_font_description_set_weight(desc, font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(desc, font.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  return desc;
}

// Widens 8 bits to Pango's 16: 255 * 257 = 65535, so full intensity stays full.
guint16 channel(Argb color, int shift) { return static_cast<guint16>(((color >> shift) & 0xFF) * 257); }

// Pango keeps colour and alpha in separate attributes, so both are set over the same bytes.
void addColor(PangoAttrList* attrs, Argb color, guint start, guint end) {
  PangoAttribute* fg = pango_attr_foreground_new(channel(color, 16), channel(color, 8), channel(color, 0));
  fg->start_index = start;
  fg->end_index = end;
  pango_attr_list_insert(attrs, fg);
  PangoAttribute* alpha = pango_attr_foreground_alpha_new(channel(color, 24));
  alpha->start_index = start;
  alpha->end_index = end;
  pango_attr_list_insert(attrs, alpha);
}

void insert(PangoAttrList* attrs, PangoAttribute* attr, guint start, guint end) {
  attr->start_index = start;
  attr->end_index = end;
  pango_attr_list_insert(attrs, attr);
}

}  // namespace

TextLayout::TextLayout(const RichText& text, const FontTable& fonts, const TextLook& look, Rect box)
    : text_(text), box_(box), style_(look.style) {
  // Has to precede the first layout, so that font lookup already knows the aliases.
  installFontAliases();
  native_ = std::make_unique<Native>();
  PangoLayout* layout = native_->layout;
  if (look.rightToLeft) {
    // With automatic direction on, Pango would take each paragraph's direction from its text and
    // use the base direction only for neutral text.
    pango_layout_set_auto_dir(layout, FALSE);
    pango_context_set_base_dir(pango_layout_get_context(layout), PANGO_DIRECTION_RTL);
    // A layout does not notice changes to its context by itself.
    pango_layout_context_changed(layout);
  }

  const FontSpec& base = fonts.get(look.font);
  PangoFontDescription* baseDesc = describe(base);
  pango_layout_set_font_description(layout, baseDesc);
  pango_font_description_free(baseDesc);

  std::string all;
  PangoAttrList* attrs = pango_attr_list_new();
  // The base attributes go in first and reach to the end of the text; attributes added later
  // override them where they overlap.
  addColor(attrs, look.color, 0, G_MAXUINT);
  if (base.underline) insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE), 0, G_MAXUINT);
  // A link that no run refers to keeps -1, -1, which no text index falls into.
  linkRanges_.assign(text.links.size(), {-1, -1});
  for (const TextRun& run : text.runs) {
    // Offsets are in bytes, as Pango expects, not in characters.
    const guint start = static_cast<guint>(all.size());
    all += run.text;
    const guint end = static_cast<guint>(all.size());
    if (run.font >= 0) {
      PangoFontDescription* desc = describe(fonts.get(run.font));
      // Inserted before the bold and italic attributes, so that those win over the weight and
      // style of the run's font.
      insert(attrs, pango_attr_font_desc_new(desc), start, end);
      pango_font_description_free(desc);
      if (fonts.get(run.font).underline) insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE), start, end);
    }
    if (run.bold) insert(attrs, pango_attr_weight_new(PANGO_WEIGHT_BOLD), start, end);
    if (run.italic) insert(attrs, pango_attr_style_new(PANGO_STYLE_ITALIC), start, end);
    if (run.underline) insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE), start, end);
    if (run.strike) insert(attrs, pango_attr_strikethrough_new(TRUE), start, end);
    // A run's own colour takes precedence over the link colour.
    if (run.color) {
      addColor(attrs, *run.color, start, end);
    } else if (run.link >= 0) {
      addColor(attrs, look.linkColor, start, end);
    }
    if (run.link >= 0 && run.link < static_cast<int>(linkRanges_.size())) {
      auto& range = linkRanges_[static_cast<std::size_t>(run.link)];
      // The first run of a link sets the start and each later one moves the end. After "ab", runs
      // "cd" and "ef" of one link give the range 2 to 6.
      if (range.first < 0) range.first = static_cast<int>(start);
      range.second = static_cast<int>(end);
    }
  }
  pango_layout_set_text(layout, all.c_str(), static_cast<int>(all.size()));
  pango_layout_set_attributes(layout, attrs);
  pango_attr_list_unref(attrs);

  // Text of several lines gets the box's width so that each line is aligned on its own;
  // a single line is placed by origin().
  if (!(style_ & kSingleLine) && box.width() > 0) {
    pango_layout_set_width(layout, box.width() * PANGO_SCALE);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  } else if ((style_ & kEndEllipsis) && box.width() > 0) {
    // Pango shortens a line only when it has a width to fit it into.
    pango_layout_set_width(layout, box.width() * PANGO_SCALE);
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
  }
  if (style_ & kSingleLine) pango_layout_set_single_paragraph_mode(layout, TRUE);
  // Without a width there is nothing to align against, and origin() does it instead.
  if (pango_layout_get_width(layout) > 0) {
    pango_layout_set_alignment(layout, (style_ & kAlignCenter)  ? PANGO_ALIGN_CENTER
                                        : (style_ & kAlignRight) ? PANGO_ALIGN_RIGHT
                                                                 : PANGO_ALIGN_LEFT);
  }
}

TextLayout::~TextLayout() = default;

Size TextLayout::size() const {
  int w = 0, h = 0;
  pango_layout_get_pixel_size(native_->layout, &w, &h);
  return {w, h};
}

// A text 40 wide centred in a box 100 wide starts 30 from the left; one 140 wide starts at -20,
// and draw() clips both ends. When Pango has a width it has already aligned the lines within it,
// so x stays at the box's left edge.
Point TextLayout::origin() const {
  Size sz = size();
  int x = box_.left;
  if (pango_layout_get_width(native_->layout) <= 0) {  // alignment is ours when Pango has no width
    if (style_ & kAlignCenter) x += (box_.width() - sz.cx) / 2;
    else if (style_ & kAlignRight) x += box_.width() - sz.cx;
  }
  int y = box_.top;
  if (style_ & kAlignVCenter) y += (box_.height() - sz.cy) / 2;
  else if (style_ & kAlignBottom) y += box_.height() - sz.cy;
  return {x, y};
}

Rect TextLayout::inkBounds() const {
  PangoRectangle ink{};
  pango_layout_get_pixel_extents(native_->layout, &ink, nullptr);
  // Text without visible marks, such as spaces, has no ink and gives an empty rectangle.
  if (ink.width <= 0 || ink.height <= 0) return {};
  const Point at = origin();
  return {at.x + ink.x, at.y + ink.y, at.x + ink.x + ink.width, at.y + ink.y + ink.height};
}

void TextLayout::draw(Canvas& canvas) const {
  // Each platform has one canvas, so the canvas here is Cairo's.
  cairo_t* cr = static_cast<CairoCanvas&>(canvas).context();
  PangoLayout* layout = native_->layout;
  Point at = origin();
  cairo_save(cr);
  cairo_rectangle(cr, box_.left, box_.top, box_.width(), box_.height());
  cairo_clip(cr);
  cairo_move_to(cr, at.x, at.y);
  pango_cairo_update_layout(cr, layout);
  pango_cairo_show_layout(cr, layout);
  // Ties the layout back to the scratch context, so that later measuring does not depend on the
  // canvas's transformation or font options.
  pango_cairo_update_layout(native_->scratch, layout);
  cairo_restore(cr);
}

int TextLayout::missingGlyphs() const { return pango_layout_get_unknown_glyphs_count(native_->layout); }

int TextLayout::linkAt(Point p) const {
  if (linkRanges_.empty() || !box_.contains(p)) return -1;
  Point at = origin();
  int index = 0, trailing = 0;
  // Pango wants coordinates relative to the layout and in its own units. It returns false for a
  // point outside the text, so blank space in the box hits no link.
  if (!pango_layout_xy_to_index(native_->layout, (p.x - at.x) * PANGO_SCALE, (p.y - at.y) * PANGO_SCALE, &index, &trailing))
    return -1;
  for (std::size_t i = 0; i < linkRanges_.size(); ++i) {
    // The end is exclusive, so a link that starts where another ends is not confused with it.
    if (index >= linkRanges_[i].first && index < linkRanges_[i].second) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace skinkit
