/*
 * Lays out rich text with DirectWrite and paints it by blending glyph coverage straight into the
 * 32-bit words of the GDI+ canvas's bitmap. The constructor joins the runs into one string,
 * converts it to UTF-16 with a byte-to-unit map, and records fonts on the layout and colours and
 * links in Native. Drawing and ink measuring send that layout through the same CoverageRenderer,
 * with or without a canvas, and the link hit test looks a text position up in the recorded ranges.
 * When the constructor returns early the layout can stay null, and the later calls then give empty
 * results.
 */
#include <windows.h>
#include <dwrite.h>
#include <wrl/client.h>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "skinkit/text_layout.h"
#include "skinkit/win32/gdiplus_canvas.h"
#include "skinkit/win32/native_bitmap.h"

using Microsoft::WRL::ComPtr;

namespace skinkit {
namespace {

// Made once, on the first call, and shared from then on. It is null when DirectWrite cannot be
// had, so the constructor and installedFamily test it before use.
IDWriteFactory* factory() {
  static IDWriteFactory* shared = [] {
    IDWriteFactory* f = nullptr;
    DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory), reinterpret_cast<IUnknown**>(&f));
    return f;  // kept for the process
  }();
  return shared;
}

// The skins name Windows families; where the system lacks one (Wine has none of them), the
// family that covers the same scripts stands in, as the Linux side's fontconfig aliases do.
std::wstring installedFamily(const std::string& family) {
  static const std::pair<const char*, const wchar_t*> kStandIns[] = {
      {"microsoft yahei", L"Noto Sans CJK SC"}, {"simsun", L"Noto Sans CJK SC"},
      {"microsoft jhenghei", L"Noto Sans CJK TC"}, {"meiryo ui", L"Noto Sans CJK JP"},
      {"meiryo", L"Noto Sans CJK JP"}, {"batang", L"Noto Serif CJK KR"},
      {"times new roman", L"Noto Serif"}, {"arial", L"Noto Sans"},
      {"tahoma", L"Noto Sans"}, {"segoe ui", L"Noto Sans"}};
  // UTF-8 never needs more UTF-16 units than it has bytes (two bytes of é make one unit, four
  // bytes of an emoji make two), so the byte count is room enough and the result is then cut to
  // what was written.
  std::wstring wide(family.size(), L'\0');
  wide.resize(static_cast<std::size_t>(
      MultiByteToWideChar(CP_UTF8, 0, family.data(), static_cast<int>(family.size()), wide.data(), static_cast<int>(wide.size()))));
  ComPtr<IDWriteFontCollection> fonts;
  if (!factory() || FAILED(factory()->GetSystemFontCollection(&fonts))) return wide;
  auto installed = [&](const std::wstring& name) {
    UINT32 index = 0;
    BOOL exists = FALSE;
    return SUCCEEDED(fonts->FindFamilyName(name.c_str(), &index, &exists)) && exists;
  };
  if (installed(wide)) return wide;
  std::string lower = family;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const auto& [name, standIn] : kStandIns) {
    if (lower == name && installed(standIn)) return standIn;
  }
  return installed(L"Noto Sans") ? L"Noto Sans" : wide;
}

// Converts one character at a time so that utf16Of can map each byte offset of the text to a
// UTF-16 offset. For a, é and a four-byte emoji the map is 0, 1, 1, 2, 2, 2, 2 and a last entry of
// 4, the total length.
std::wstring toWide(const std::string& text, std::vector<int>* utf16Of) {
  std::wstring out;
  if (utf16Of) utf16Of->assign(text.size() + 1, 0);
  for (std::size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // The lead byte gives the length: 0xC3 >> 5 is 6, so 2 bytes; 0xE4 >> 4 is 14, so 3; 0xF0 >> 3
    // is 30, so 4. A stray byte is taken alone, which keeps the loop moving.
    int length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    // A sequence cut off by the end of the text is taken byte by byte, so the conversion never
    // reads past the end.
    if (i + length > text.size()) length = 1;
    wchar_t units[2];
    int count = MultiByteToWideChar(CP_UTF8, 0, text.data() + i, length, units, 2);
    // Two units hold any one valid character; if the conversion fails, a single replacement
    // character stands for the bytes, so the offsets stay in step.
    if (count <= 0) {
      units[0] = 0xFFFD;
      count = 1;
    }
    for (int k = 0; k < length && utf16Of; ++k) (*utf16Of)[i + k] = static_cast<int>(out.size());
    out.append(units, static_cast<std::size_t>(count));
    i += static_cast<std::size_t>(length);
  }
  // The extra entry lets a run that ends with the text look up its end offset.
  if (utf16Of) utf16Of->back() = static_cast<int>(out.size());
  return out;
}

DWRITE_TEXT_RANGE rangeOf(int start, int end) {
  return {static_cast<UINT32>(start), static_cast<UINT32>(std::max(0, end - start))};
}

}  // namespace

struct TextLayout::Native {
  ComPtr<IDWriteTextLayout> layout;
  ComPtr<IDWriteInlineObject> ellipsis;
  // The colour of each UTF-16 range, later ranges over earlier ones.
  struct Colored {
    int start, end;
    Argb color;
  };
  std::vector<Colored> colors;
  std::vector<std::pair<int, int>> linkUnits;  // UTF-16 range of each link
  Argb colorAt(UINT32 position) const {
    // Backwards, so the newest range wins: with {0, 20, black} and then {5, 9, blue}, position 6
    // is blue and 9 is black again, since the end is exclusive.
    for (auto it = colors.rbegin(); it != colors.rend(); ++it) {
      if (static_cast<int>(position) >= it->start && static_cast<int>(position) < it->end) return it->color;
    }
    return 0xFF000000;
  }
};

namespace {

// Blends coverage of `color` into the canvas's pixels inside its clip; without a canvas it
// only gathers the bounds of what it would draw (the ink), in pixels.
class CoverageRenderer final : public IDWriteTextRenderer {
 public:
  CoverageRenderer(GdiplusCanvas* canvas, const TextLayout::Native& text) : canvas_(canvas), text_(text) {}
  const RECT& ink() const { return ink_; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** out) override {
    if (id == __uuidof(IUnknown) || id == __uuidof(IDWritePixelSnapping) || id == __uuidof(IDWriteTextRenderer)) {
      *out = this;
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }  // lives on the stack of one draw
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE IsPixelSnappingDisabled(void*, BOOL* disabled) override {
    *disabled = FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetCurrentTransform(void*, DWRITE_MATRIX* m) override {
    *m = {1, 0, 0, 1, 0, 0};
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetPixelsPerDip(void*, FLOAT* ppd) override {
    *ppd = scale();
    return S_OK;
  }

  // A run is one font's glyphs, whatever their colours: each stretch of one colour (a link
  // inside a sentence) is drawn on its own.
  HRESULT STDMETHODCALLTYPE DrawGlyphRun(void*, FLOAT x, FLOAT y, DWRITE_MEASURING_MODE mode,
                                         const DWRITE_GLYPH_RUN* run, const DWRITE_GLYPH_RUN_DESCRIPTION* description,
                                         IUnknown*) override {
    const UINT32 count = run->glyphCount;
    std::vector<Argb> colors(count, text_.colorAt(description ? description->textPosition : 0));
    if (description && description->clusterMap) {
      // clusterMap gives the first glyph of each character, and a character's glyphs run up to the
      // next different entry. With map 0, 0, 1 and two glyphs, the first two characters share
      // glyph 0, where the second one's colour wins, and the third takes glyph 1 up to count.
      for (UINT32 i = 0; i < description->stringLength; ++i) {
        const Argb color = text_.colorAt(description->textPosition + i);
        UINT32 end = count;
        for (UINT32 j = i + 1; j < description->stringLength; ++j) {
          if (description->clusterMap[j] != description->clusterMap[i]) {
            end = description->clusterMap[j];
            break;
          }
        }
        for (UINT32 g = description->clusterMap[i]; g < end && g < count; ++g) colors[g] = color;
      }
    }
    // Glyphs are in logical order; an odd level runs from the origin to the left.
    const float direction = (run->bidiLevel & 1) ? -1.0f : 1.0f;
    // Distance from the run's origin to the current stretch. With advances 10 and 12, a colour
    // change after the first glyph and x = 100, the second stretch starts at 110, or at 90 when
    // running right to left.
    float advance = 0;
    for (UINT32 first = 0; first < count;) {
      UINT32 last = first + 1;
      while (last < count && colors[last] == colors[first]) ++last;
      DWRITE_GLYPH_RUN part = *run;
      part.glyphCount = last - first;
      part.glyphIndices += first;
      if (part.glyphAdvances) part.glyphAdvances += first;
      if (part.glyphOffsets) part.glyphOffsets += first;
      drawGlyphs(part, x + direction * advance, y, mode, colors[first]);
      for (UINT32 g = first; g < last && run->glyphAdvances; ++g) advance += run->glyphAdvances[g];
      first = last;
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DrawUnderline(void*, FLOAT x, FLOAT y, const DWRITE_UNDERLINE* line, IUnknown*) override {
    fillLine(x, y + line->offset, line->width, line->thickness, line->readingDirection);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DrawStrikethrough(void*, FLOAT x, FLOAT y, const DWRITE_STRIKETHROUGH* line,
                                              IUnknown*) override {
    fillLine(x, y + line->offset, line->width, line->thickness, line->readingDirection);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DrawInlineObject(void* context, FLOAT x, FLOAT y, IDWriteInlineObject* object, BOOL sideways,
                                             BOOL rtl, IUnknown* effect) override {
    return object->Draw(context, this, x, y, sideways, rtl, effect);  // the ellipsis sign
  }

 private:
  void drawGlyphs(const DWRITE_GLYPH_RUN& run, float x, float y, DWRITE_MEASURING_MODE mode, Argb color) {
    const float scale = this->scale();
    ComPtr<IDWriteGlyphRunAnalysis> analysis;
    // The origin is in DIPs (units); the analysis scales it with the glyphs.
    if (FAILED(factory()->CreateGlyphRunAnalysis(&run, scale, nullptr, DWRITE_RENDERING_MODE_NATURAL, mode, x, y,
                                                 &analysis)))
      return;
    RECT bounds{};
    // Blank glyphs such as spaces have empty bounds and leave nothing to draw or measure.
    if (FAILED(analysis->GetAlphaTextureBounds(DWRITE_TEXTURE_CLEARTYPE_3x1, &bounds)) || IsRectEmpty(&bounds)) return;
    if (!canvas_) {
      // UnionRect ignores an empty rectangle, so the zero ink_ at the start does not pull the
      // result towards the origin.
      UnionRect(&ink_, &ink_, &bounds);
      return;
    }
    const int width = bounds.right - bounds.left, height = bounds.bottom - bounds.top;
    std::vector<BYTE> texture(static_cast<std::size_t>(width) * height * 3);
    if (FAILED(analysis->CreateAlphaTexture(DWRITE_TEXTURE_CLEARTYPE_3x1, &bounds, texture.data(),
                                            static_cast<UINT32>(texture.size()))))
      return;
    for (int row = 0; row < height; ++row) {
      for (int col = 0; col < width; ++col) {
        // The canvas keeps one alpha per pixel, so the three subpixel values are averaged into
        // grey coverage: 255, 255 and 0 give 170.
        const BYTE* c = &texture[(static_cast<std::size_t>(row) * width + col) * 3];
        blend(bounds.left + col, bounds.top + row, (c[0] + c[1] + c[2]) / 3, color);
      }
    }
  }

  void fillLine(float x, float y, float width, float thickness, DWRITE_READING_DIRECTION direction) {
    const float scale = this->scale();
    if (direction == DWRITE_READING_DIRECTION_RIGHT_TO_LEFT) x -= width;
    // Edges are rounded outwards so a partly covered pixel is filled: at scale 1.5, x = 10.2 and
    // width 5 span 15.3 to 22.8 and fill pixels 15 to 22.
    const int left = static_cast<int>(std::floor(x * scale)), right = static_cast<int>(std::ceil((x + width) * scale));
    const int top = static_cast<int>(std::floor(y * scale));
    const int bottom = std::max(top + 1, static_cast<int>(std::ceil((y + thickness) * scale)));
    if (!canvas_) {
      const RECT line{left, top, right, bottom};
      UnionRect(&ink_, &ink_, &line);
      return;
    }
    for (int py = top; py < bottom; ++py)
      for (int px = left; px < right; ++px) blend(px, py, 255, lineColor_);
  }

  void blend(int x, int y, int coverage, Argb color) {
    if (coverage <= 0) return;
    // The underline and strikethrough callbacks bring no colour that fillLine reads, so it uses
    // the one noted here. It is noted before the clip test, so a clipped pixel counts too.
    lineColor_ = color;
    NativeBitmap* target = canvas_->target().native();
    const double scale = target->scale;
    const Rect clip = canvas_->clipArea();
    if (x < Bitmap::toPixels(clip.left, scale) || y < Bitmap::toPixels(clip.top, scale) ||
        x >= Bitmap::toPixels(clip.right, scale) || y >= Bitmap::toPixels(clip.bottom, scale))
      return;
    // Whatever the clip allows, this keeps the index below inside the pixel vector.
    if (x < 0 || y < 0 || x >= target->pixelWidth || y >= target->pixelHeight) return;
    // Coverage scales the colour's own alpha: alpha 128 at coverage 170 gives 85.
    const std::uint32_t a = (color >> 24) * static_cast<std::uint32_t>(coverage) / 255;
    std::uint32_t& dst = target->pixels[static_cast<std::size_t>(y) * target->pixelWidth + x];
    // Source-over for premultiplied pixels: the plain colour is multiplied by a here and the old
    // value keeps 255 - a; the 127 rounds to nearest. With a = 85, a component of 0 over 255 gives
    // 170, and 255 over 0 gives 85.
    auto mix = [&](int shift, std::uint32_t src) {
      const std::uint32_t d = (dst >> shift) & 0xFF;
      return ((src * a + d * (255 - a) + 127) / 255) << shift;
    };
    dst = mix(24, 255) | mix(16, (color >> 16) & 0xFF) | mix(8, (color >> 8) & 0xFF) | mix(0, color & 0xFF);
  }

  // Measuring runs at scale 1, so its ink comes out in units like the box.
  float scale() const { return canvas_ ? static_cast<float>(canvas_->target().scale()) : 1.0f; }

  GdiplusCanvas* canvas_;
  const TextLayout::Native& text_;
  Argb lineColor_ = 0xFF000000;
  RECT ink_{};
};

}  // namespace

TextLayout::TextLayout(const RichText& text, const FontTable& fonts, const TextLook& look, Rect box)
    : text_(text), box_(box), style_(look.style), native_(std::make_unique<Native>()) {
  const FontSpec& base = fonts.get(look.font);
  std::string all;
  for (const TextRun& run : text.runs) all += run.text;
  std::vector<int> utf16Of;
  const std::wstring wide = toWide(all, &utf16Of);
  // From here on an early return leaves layout null, which the methods that need it test.
  if (!factory()) return;

  ComPtr<IDWriteTextFormat> format;
  const std::wstring family = installedFamily(base.family);
  if (FAILED(factory()->CreateTextFormat(family.c_str(), nullptr,
                                         base.bold ? DWRITE_FONT_WEIGHT_BOLD : DWRITE_FONT_WEIGHT_NORMAL,
                                         base.italic ? DWRITE_FONT_STYLE_ITALIC : DWRITE_FONT_STYLE_NORMAL,
                                         DWRITE_FONT_STRETCH_NORMAL, static_cast<FLOAT>(std::max(base.pixelSize, 1)), L"",
                                         &format)))
    return;
  // Without a box the text keeps its natural size (a label measuring itself).
  const float maxWidth = box.width() > 0 ? static_cast<float>(box.width()) : 100000.0f;
  const float maxHeight = box.height() > 0 ? static_cast<float>(box.height()) : 100000.0f;
  format->SetWordWrapping((style_ & kSingleLine) || box.width() <= 0 ? DWRITE_WORD_WRAPPING_NO_WRAP
                                                                      : DWRITE_WORD_WRAPPING_WRAP);
  if (look.rightToLeft) format->SetReadingDirection(DWRITE_READING_DIRECTION_RIGHT_TO_LEFT);
  // The style's side is absolute: right to left, the leading edge is the right one.
  const bool right = style_ & kAlignRight;
  // Leading and trailing follow the reading direction: right-aligned is trailing in left-to-right
  // text and leading in right-to-left text. Centring wins over the side.
  format->SetTextAlignment((style_ & kAlignCenter) ? DWRITE_TEXT_ALIGNMENT_CENTER
                           : (right != look.rightToLeft) ? DWRITE_TEXT_ALIGNMENT_TRAILING
                                                         : DWRITE_TEXT_ALIGNMENT_LEADING);
  // Without a box height the layout is 100000 tall, and centring would put the text near 50000, so
  // it stays at the top.
  format->SetParagraphAlignment(box.height() <= 0              ? DWRITE_PARAGRAPH_ALIGNMENT_NEAR
                                : (style_ & kAlignVCenter)     ? DWRITE_PARAGRAPH_ALIGNMENT_CENTER
                                : (style_ & kAlignBottom)      ? DWRITE_PARAGRAPH_ALIGNMENT_FAR
                                                               : DWRITE_PARAGRAPH_ALIGNMENT_NEAR);
  if ((style_ & kEndEllipsis) && box.width() > 0 && SUCCEEDED(factory()->CreateEllipsisTrimmingSign(format.Get(), &native_->ellipsis))) {
    DWRITE_TRIMMING trimming{DWRITE_TRIMMING_GRANULARITY_CHARACTER, 0, 0};
    format->SetTrimming(&trimming, native_->ellipsis.Get());
  }
  // The layout takes over the format's settings here, so all of them must be made above.
  if (FAILED(factory()->CreateTextLayout(wide.c_str(), static_cast<UINT32>(wide.size()), format.Get(), maxWidth, maxHeight,
                                         &native_->layout)))
    return;
  IDWriteTextLayout* layout = native_->layout.Get();

  const int total = static_cast<int>(wide.size());
  native_->colors.push_back({0, total, look.color});
  if (base.underline) layout->SetUnderline(TRUE, rangeOf(0, total));
  linkRanges_.assign(text.links.size(), {-1, -1});
  native_->linkUnits.assign(text.links.size(), {-1, -1});
  std::size_t offset = 0;
  for (const TextRun& run : text.runs) {
    const int start = utf16Of[offset], end = utf16Of[offset + run.text.size()];
    const DWRITE_TEXT_RANGE range = rangeOf(start, end);
    // A negative font keeps the base font. The run's own font is applied first because its weight
    // and style would otherwise undo the bold and italic flags below.
    if (run.font >= 0) {
      const FontSpec& font = fonts.get(run.font);
      layout->SetFontFamilyName(installedFamily(font.family).c_str(), range);
      layout->SetFontSize(static_cast<FLOAT>(std::max(font.pixelSize, 1)), range);
      layout->SetFontWeight(font.bold ? DWRITE_FONT_WEIGHT_BOLD : DWRITE_FONT_WEIGHT_NORMAL, range);
      layout->SetFontStyle(font.italic ? DWRITE_FONT_STYLE_ITALIC : DWRITE_FONT_STYLE_NORMAL, range);
      if (font.underline) layout->SetUnderline(TRUE, range);
    }
    if (run.bold) layout->SetFontWeight(DWRITE_FONT_WEIGHT_BOLD, range);
    if (run.italic) layout->SetFontStyle(DWRITE_FONT_STYLE_ITALIC, range);
    if (run.underline) layout->SetUnderline(TRUE, range);
    if (run.strike) layout->SetStrikethrough(TRUE, range);
    if (run.color) native_->colors.push_back({start, end, *run.color});
    else if (run.link >= 0) native_->colors.push_back({start, end, look.linkColor});
    if (run.link >= 0 && run.link < static_cast<int>(linkRanges_.size())) {
      const auto index = static_cast<std::size_t>(run.link);
      // A link can span several runs: the first sets the start, each later one moves the end. Runs
      // at bytes 4 to 8 and 8 to 15 give 4 to 15. linkRanges_ counts bytes, linkUnits UTF-16
      // units.
      if (linkRanges_[index].first < 0) {
        linkRanges_[index].first = static_cast<int>(offset);
        native_->linkUnits[index].first = start;
      }
      linkRanges_[index].second = static_cast<int>(offset + run.text.size());
      native_->linkUnits[index].second = end;
    }
    offset += run.text.size();
  }
}

TextLayout::~TextLayout() = default;

Size TextLayout::size() const {
  DWRITE_TEXT_METRICS metrics{};
  if (!native_->layout || FAILED(native_->layout->GetMetrics(&metrics))) return {};
  return {static_cast<int>(std::ceil(metrics.widthIncludingTrailingWhitespace)), static_cast<int>(std::ceil(metrics.height))};
}

// DirectWrite places the text inside the box itself.
Point TextLayout::origin() const { return {box_.left, box_.top}; }

void TextLayout::draw(Canvas& canvas) const {
  if (!native_->layout) return;
  // Each platform has one canvas, so the canvas here is GDI+'s.
  auto& gdiplus = static_cast<GdiplusCanvas&>(canvas);
  gdiplus.save();
  // An empty box means natural size in at least one direction; clipping to it would leave nothing
  // to see.
  if (!box_.empty()) gdiplus.clip(box_);
  CoverageRenderer renderer(&gdiplus, *native_);
  const Point at = origin();
  native_->layout->Draw(nullptr, &renderer, static_cast<FLOAT>(at.x), static_cast<FLOAT>(at.y));
  gdiplus.restore();
}

// What the drawing would cover, found by the same renderer without a canvas.
Rect TextLayout::inkBounds() const {
  if (!native_->layout) return {};
  CoverageRenderer measure(nullptr, *native_);
  const Point at = origin();
  native_->layout->Draw(nullptr, &measure, static_cast<FLOAT>(at.x), static_cast<FLOAT>(at.y));
  const RECT& ink = measure.ink();
  return {ink.left, ink.top, ink.right, ink.bottom};
}

// DirectWrite falls back to another font for each character it can show; what none shows is
// drawn as a box, which this count does not see on Windows.
int TextLayout::missingGlyphs() const { return 0; }

int TextLayout::linkAt(Point p) const {
  if (!native_->layout || native_->linkUnits.empty() || !box_.contains(p)) return -1;
  const Point at = origin();
  BOOL trailing = FALSE, inside = FALSE;
  DWRITE_HIT_TEST_METRICS hit{};
  // The hit test works relative to the layout's own corner, and inside is false over blank space
  // beside the text, where no link should answer.
  if (FAILED(native_->layout->HitTestPoint(static_cast<FLOAT>(p.x - at.x), static_cast<FLOAT>(p.y - at.y), &trailing,
                                           &inside, &hit)) ||
      !inside)
    return -1;
  const int position = static_cast<int>(hit.textPosition);
  for (std::size_t i = 0; i < native_->linkUnits.size(); ++i) {
    // The end is exclusive, and an unused link's -1, -1 cannot match.
    if (position >= native_->linkUnits[i].first && position < native_->linkUnits[i].second) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace skinkit
