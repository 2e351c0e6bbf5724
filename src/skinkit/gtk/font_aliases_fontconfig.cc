#include <fontconfig/fontconfig.h>

#include <mutex>

#include "skinkit/font_table.h"

namespace skinkit {
namespace {

// Windows families of the skins and the installed families that stand in for them; the
// CJK families also carry Latin, Cyrillic and Greek, and fontconfig falls back to the
// Noto families of the other scripts (Arabic, Thai, Devanagari).
constexpr const char* kAliases = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <alias binding="same"><family>Microsoft YaHei</family>
    <prefer><family>Noto Sans CJK SC</family><family>Noto Sans</family></prefer></alias>
  <alias binding="same"><family>SimSun</family>
    <prefer><family>Noto Sans CJK SC</family><family>Noto Sans</family></prefer></alias>
  <alias binding="same"><family>Microsoft JhengHei</family>
    <prefer><family>Noto Sans CJK TC</family><family>Noto Sans</family></prefer></alias>
  <alias binding="same"><family>Meiryo UI</family>
    <prefer><family>Noto Sans CJK JP</family><family>Noto Sans</family></prefer></alias>
  <alias binding="same"><family>Meiryo</family>
    <prefer><family>Noto Sans CJK JP</family><family>Noto Sans</family></prefer></alias>
  <alias binding="same"><family>batang</family>
    <prefer><family>Noto Serif CJK KR</family><family>Noto Sans CJK KR</family><family>Noto Serif</family></prefer></alias>
  <alias binding="same"><family>Times New Roman</family>
    <prefer><family>Noto Serif</family><family>DejaVu Serif</family></prefer></alias>
  <alias binding="same"><family>Arial</family>
    <prefer><family>Noto Sans</family><family>DejaVu Sans</family></prefer></alias>
  <alias binding="same"><family>Tahoma</family>
    <prefer><family>Noto Sans</family><family>DejaVu Sans</family></prefer></alias>
  <alias binding="same"><family>Segoe UI</family>
    <prefer><family>Noto Sans</family><family>DejaVu Sans</family></prefer></alias>
</fontconfig>
)";

}  // namespace

void installFontAliases() {
  static std::once_flag once;
  std::call_once(once, [] {
    FcConfig* config = FcConfigGetCurrent();
    if (config) FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(kAliases), FcTrue);
  });
}

}  // namespace skinkit
