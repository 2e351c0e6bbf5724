/*
 * Turns an image attribute's text into an ImageSpec, taking it either as a bare path or as keyed
 * values, where names it does not know are skipped.
 */
#include "skinkit/image_spec.h"

namespace skinkit {

// The keyed form quotes its values with single quotes: file='a.png' source='0,0,1,1'.
ImageSpec parseImageSpec(std::string_view text) {
  ImageSpec placement;
  // The text counts as keyed only with both an = and a single quote in it, so a path such as
  // a=b.png is still taken whole as the file.
  if (text.find('=') == std::string_view::npos || text.find('\'') == std::string_view::npos) {
    placement.file = std::string(text);
    return placement;
  }
  for (auto& [name, value] : parseAttributeList(text)) {
    if (equalsIgnoreCase(name, "file") || equalsIgnoreCase(name, "res")) {
      placement.file = value;
    } else if (equalsIgnoreCase(name, "source")) {
      placement.source = parseRect(value);
    } else if (equalsIgnoreCase(name, "dest")) {
      placement.dest = parseRect(value);
    } else if (equalsIgnoreCase(name, "corner")) {
      placement.corner = parseRect(value);
    } else if (equalsIgnoreCase(name, "mask")) {
      placement.mask = parseColor(value);
    } else if (equalsIgnoreCase(name, "fade")) {
      // A parsed 300 ends as 255 and -5 as 0.
      placement.fade = std::clamp(parseInt(value, 255), 0, 255);
    } else if (equalsIgnoreCase(name, "xtiled")) {
      placement.xtiled = parseBool(value);
    } else if (equalsIgnoreCase(name, "ytiled")) {
      placement.ytiled = parseBool(value);
    }
  }
  return placement;
}

}  // namespace skinkit
