// Text placement flags of labels and drawn text, in the spirit of the layouts' "align",
// "valign", "wordbreak" and "endellipsis" attributes. Plain values; any thread.
#pragma once

namespace skinkit {

enum TextStyle : unsigned {
  kAlignLeft = 0,
  kAlignCenter = 1u << 0,
  kAlignRight = 1u << 1,
  kAlignTop = 0,
  kAlignVCenter = 1u << 2,
  kAlignBottom = 1u << 3,
  kSingleLine = 1u << 4,
  kWordBreak = 1u << 5,
  kEndEllipsis = 1u << 6,
};

// Left and right alignment swapped, as a right-to-left window shows a text; centred stays.
inline unsigned mirroredAlign(unsigned style) {
  if (style & kAlignCenter) return style;
  return (style & kAlignRight) ? (style & ~kAlignRight) : (style | kAlignRight);
}

}  // namespace skinkit
