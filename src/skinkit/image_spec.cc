#include "skinkit/image_spec.h"

namespace skinkit {

// The keyed form quotes its values with single quotes: file='a.png' source='0,0,1,1'.
ImageSpec parseImageSpec(std::string_view text) {
  ImageSpec spec;
  if (text.find('=') == std::string_view::npos || text.find('\'') == std::string_view::npos) {
    spec.file = std::string(text);
    return spec;
  }
  for (auto& [name, value] : parseAttributeList(text)) {
    if (equalsIgnoreCase(name, "file") || equalsIgnoreCase(name, "res")) {
      spec.file = value;
    } else if (equalsIgnoreCase(name, "source")) {
      spec.source = parseRect(value);
    } else if (equalsIgnoreCase(name, "dest")) {
      spec.dest = parseRect(value);
    } else if (equalsIgnoreCase(name, "corner")) {
      spec.corner = parseRect(value);
    } else if (equalsIgnoreCase(name, "mask")) {
      spec.mask = parseColor(value);
    } else if (equalsIgnoreCase(name, "fade")) {
      spec.fade = std::clamp(parseInt(value, 255), 0, 255);
    } else if (equalsIgnoreCase(name, "xtiled")) {
      spec.xtiled = parseBool(value);
    } else if (equalsIgnoreCase(name, "ytiled")) {
      spec.ytiled = parseBool(value);
    }
  }
  return spec;
}

}  // namespace skinkit
