// The fonts of a window: the Font elements of its layout by id, and the default font.
// The skins name Windows fonts; on Linux fontconfig aliases (installFontAliases) map them to
// installed families that cover all twenty languages, on Windows the text layout falls back
// where a family is missing. Window thread.
#pragma once

#include <map>
#include <string>

namespace skinkit {

struct FontSpec {
  std::string family = "Microsoft YaHei";
  int pixelSize = 12;  // the layouts' "size": the character height in pixels
  bool bold = false;
  bool italic = false;
  bool underline = false;
};

class FontTable {
 public:
  void add(int id, FontSpec font, bool isDefault);
  // The font of that id, or the default font for -1 and unknown ids.
  const FontSpec& get(int id) const;
  const FontSpec& defaultFont() const { return default_; }
  void setDefault(FontSpec font) { default_ = std::move(font); }

 private:
  std::map<int, FontSpec> fonts_;
  FontSpec default_;
};

// Linux: adds fontconfig aliases for the Windows families the skins name ("Microsoft YaHei",
// "Meiryo UI", "batang", "Times New Roman", ...). Once per process, before the first text
// is laid out; later calls do nothing. Any thread.
void installFontAliases();

}  // namespace skinkit
