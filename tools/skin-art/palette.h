// The colours of the Wayloft skin. The layouts write the same values as #AARRGGBB.
#pragma once

#include <cstdint>

namespace skinart {

struct Color {
  std::uint8_t r, g, b;
};

constexpr Color rgb(std::uint32_t hex) {
  return {static_cast<std::uint8_t>(hex >> 16), static_cast<std::uint8_t>(hex >> 8), static_cast<std::uint8_t>(hex)};
}

namespace palette {
// The brand gradient runs from indigo to teal.
inline constexpr Color kBrandStart = rgb(0x4353E0);
inline constexpr Color kBrandMiddle = rgb(0x3C7FE6);
inline constexpr Color kBrandEnd = rgb(0x22B0C4);
inline constexpr Color kBrandDeep = rgb(0x2F3BB5);
inline constexpr Color kAccent = rgb(0x4361EE);
inline constexpr Color kAccentHot = rgb(0x5773F5);
inline constexpr Color kAccentPushed = rgb(0x3349CC);
inline constexpr Color kDisabled = rgb(0xBAC3D6);
inline constexpr Color kInk = rgb(0x1F2937);
inline constexpr Color kInkSoft = rgb(0x6B7280);
inline constexpr Color kBorder = rgb(0xD5DAE3);
inline constexpr Color kBorderHot = rgb(0x9AA8C7);
inline constexpr Color kPanel = rgb(0xF6F8FB);
inline constexpr Color kWhite = rgb(0xFFFFFF);
inline constexpr Color kTrack = rgb(0xE3E8F0);
inline constexpr Color kDanger = rgb(0xE5484D);
inline constexpr Color kWarning = rgb(0xF5A524);
inline constexpr Color kSuccess = rgb(0x22A06B);
inline constexpr Color kSky = rgb(0xEEF2FF);
inline constexpr Color kMint = rgb(0xE6F7F8);
}  // namespace palette

}  // namespace skinart
